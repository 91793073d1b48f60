#include "platform/hex_digits.h"

std::array<char, 7> hexDigitTable{};
std::int32_t hexDigitCount = 0;

namespace {
constexpr char kDigitChars[] = "0123456789ABCDEF";
}

void hexDigits(std::int32_t value) {
  hexDigitCount = 1;
  while (value >= 16) {
    hexDigitTable[static_cast<std::size_t>(hexDigitCount)] = kDigitChars[value % 16];
    ++hexDigitCount;
    value /= 16;
  }
  hexDigitTable[static_cast<std::size_t>(hexDigitCount)] = kDigitChars[value];
}

std::string hexDigitText(std::int32_t value) {
  hexDigits(value);
  std::string text;
  for (std::int32_t position = hexDigitCount; position >= 1; --position)
    text += hexDigitTable[static_cast<std::size_t>(position)];
  return text;
}
