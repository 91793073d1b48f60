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
