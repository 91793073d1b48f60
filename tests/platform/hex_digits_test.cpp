#include "platform/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Positions 1..count, least significant first.
std::string digitsWritten(const HexDigitTable& table) {
  std::string digits;
  for (int position = 1; position <= table.count; ++position) digits += table.digit[static_cast<std::size_t>(position)];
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
      {0, 1, "0"},
      {15, 1, "F"},
      {16, 2, "01"},
      {255, 2, "FF"},
      {256, 3, "001"},
      {130, 2, "28"},
      {510, 3, "EF1"},
      {9'999'999, 6, "F76989"},
      {16'777'215, 6, "FFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    HexDigitTable table;
    hexDigits(table, c.value);
    EXPECT_EQ(table.count, c.count);
    EXPECT_EQ(digitsWritten(table), c.digits);
    const std::string written = c.digits;
    EXPECT_EQ(hexDigitText(c.value), std::string(written.rbegin(), written.rend()));
  }
}

TEST(HexDigits, PositionsAboveTheCountKeepAnEarlierLongerNumber) {
  HexDigitTable table;
  hexDigits(table, 4096);
  hexDigits(table, 10);
  EXPECT_EQ(table.count, 1);
  EXPECT_EQ(table.digit[1], 'A');
  EXPECT_EQ(std::string(&table.digit[2], 3), "001");
}
