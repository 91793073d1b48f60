#include "platform/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Positions 1..count, least significant first, as the callers read them.
std::string digitsWritten() {
  std::string digits;
  for (int position = 1; position <= hexDigitCount; ++position)
    digits += hexDigitTable[static_cast<std::size_t>(position)];
  return digits;
}

}  // namespace

TEST(HexDigits, LeastSignificantFirstWithACount) {
  struct Case {
    std::int32_t value;
    int count;
    const char* digits;  // position 1 first
  };
  const Case cases[] = {
      {0, 1, "0"},        {15, 1, "F"},        {16, 2, "01"},       {255, 2, "FF"},
      {256, 3, "001"},    {130, 2, "28"},      {510, 3, "EF1"},     {9'999'999, 6, "F76989"},
      {16'777'215, 6, "FFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    hexDigits(c.value);
    EXPECT_EQ(hexDigitCount, c.count);
    EXPECT_EQ(digitsWritten(), c.digits);
  }
}

TEST(HexDigits, PositionsAboveTheCountKeepAnEarlierLongerNumber) {
  hexDigits(4096);
  hexDigits(10);
  EXPECT_EQ(hexDigitCount, 1);
  EXPECT_EQ(hexDigitTable[1], 'A');
  EXPECT_EQ(std::string(&hexDigitTable[2], 3), "001");
}
