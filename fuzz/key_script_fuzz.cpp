// Any text as a key script: parsing either gives items or a KeyScriptError,
// and reading it from a file block by block (a block size taken from the
// first byte) gives the same items or the same error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_script.h"

namespace {

struct Outcome {
  std::vector<host::ScriptItem> items;
  std::optional<std::string> error;
};

Outcome readAll(host::KeyScriptReader& reader) {
  Outcome outcome;
  try {
    while (auto item = reader.next()) outcome.items.push_back(std::move(*item));
  } catch (const host::KeyScriptError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::KeyScriptReader inMemory(text);
  const Outcome whole = readAll(inMemory);
  for (const host::ScriptItem& item : whole.items)
    if (item.isShot && item.shotName.empty()) __builtin_trap();

  const int fd = ::memfd_create("key-script", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) __builtin_trap();
  ::lseek(fd, 0, SEEK_SET);
  const std::size_t blockSize = size > 0 ? 1 + data[0] % 16 : 1;
  host::KeyScriptReader inBlocks(fd, true, "fuzz", blockSize);
  const Outcome blocks = readAll(inBlocks);
  if (blocks.items != whole.items || blocks.error != whole.error) __builtin_trap();
  return 0;
}
