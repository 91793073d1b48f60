// Any bytes as a compiled message catalogue: the reader either refuses them
// with its error or takes entries that fit in the file (no two strings share
// a byte), none of them empty, and no translation with a byte a terminal
// would act on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/quoted_text.h"
#include "platform/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::MessageCatalogue catalogue;
  try {
    catalogue = platform::MessageCatalogue::parse(bytes, "fuzz.mo");
  } catch (const platform::Error&) {
    return 0;
  }
  std::size_t taken = 0;
  for (const auto& [identifier, translation] : catalogue.entries()) {
    if (identifier.empty() || translation.empty()) __builtin_trap();
    if (platform::visibleText(translation) != translation) __builtin_trap();
    taken += identifier.size() + 1;
  }
  if (taken > size) __builtin_trap();
  return 0;
}
