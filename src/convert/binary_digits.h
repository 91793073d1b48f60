// Number to binary digits, least significant first.
#pragma once

#include <array>
#include <cstdint>

// Positions 1..17 (index 0 unused); position 1 the least significant digit.
// Positions above binaryDigitCount keep digits of an earlier, longer number.
extern std::array<char, 18> binaryDigitTable;
extern std::int32_t binaryDigitCount;

// value 1..99,999; the digit at position binaryDigitCount is always "1".
void binaryDigits(std::int32_t value);
