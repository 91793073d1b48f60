#include "convert/binary_digits.h"

std::array<char, 18> binaryDigitTable{};
std::int32_t binaryDigitCount = 0;

void binaryDigits(std::int32_t value) {
  binaryDigitCount = 1;
  while (value != 1) {
    binaryDigitTable[static_cast<std::size_t>(binaryDigitCount)] = value % 2 == 1 ? '1' : '0';
    ++binaryDigitCount;
    value /= 2;
  }
  binaryDigitTable[static_cast<std::size_t>(binaryDigitCount)] = '1';
}
