// Any text as a key script: parsing either gives items or a KeyScriptError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto items = host::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const host::ScriptItem& item : items)
      if (item.isShot && item.shotName.empty()) __builtin_trap();
  } catch (const host::KeyScriptError&) {
  }
  return 0;
}
