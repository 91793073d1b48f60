#include "screen_common/status_panel.h"

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

class StatusPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setFillStyle(platform::FillPattern::Solid, kLightGrey);
    platform::bar(0, 463, 640, 480);
  }
  const platform::Surface& s() { return platform::screen(); }
};

}  // namespace

TEST_F(StatusPanel, ModeTwoTakesThePlaceOfTheFullStop) {
  ScreenChip chip{ScreenChipType::k93C46, 1, Organisation::Words16};
  paintStatusBlock(chip);
  paintStatusMode(chip);
  EXPECT_TRUE(cellsShow(s(), 155, 469, "v bloku cislo 1", kBlack, kLightGrey));
  EXPECT_TRUE(cellsShow(s(), 275, 469, "(hexadecimalni rezim).", kBlack, kLightGrey));
  chip.mode = Organisation::Words8;
  paintStatusMode(chip);
  EXPECT_TRUE(cellsShow(s(), 275, 469, ".", kBlack, kLightGrey));
  EXPECT_TRUE(filled(s(), 283, 463, 500, 479, kLightGrey));
}

TEST_F(StatusPanel, BlockFullStopOverwritesTheParenthesisUntilTheNextRepaint) {
  const ScreenChip chip{ScreenChipType::k93C46, 2, Organisation::Words16};
  repaintStatusPanel(chip);
  paintStatusBlock(chip);
  // Both the full stop and the parenthesis are drawn in the cell at x 275.
  EXPECT_TRUE(textAt(s(), 275, 469, ".", kBlack));
  EXPECT_TRUE(textAt(s(), 275, 469, "(", kBlack));
  repaintStatusPanel(chip);
  EXPECT_TRUE(cellsShow(s(), 275, 469, "(hexadecimalni rezim).", kBlack, kLightGrey));
  EXPECT_EQ(s().color(), kWhite);
}

TEST_F(StatusPanel, RepaintLeavesACleanLineForEveryCombination) {
  const char* const types[] = {"Pamet typu 93C46", "Pamet typu 93C56", "Pamet typu 93C57", "Pamet typu 93C66"};
  for (int type = 1; type <= 4; ++type)
    for (std::uint8_t block = 1; block <= 2; ++block)
      for (int mode = 1; mode <= 2; ++mode) {
        SCOPED_TRACE(testing::Message() << type << int(block) << mode);
        repaintStatusPanel({*ScreenChipType::ofNumber(type), block, *organisationOfNumber(mode)});
        const std::string line = std::string(types[type - 1]) + "   v bloku cislo " + char('0' + block) +
                                 (mode == 1 ? "." : "(hexadecimalni rezim).");
        // x 20 + 8 * 16 = 148; the block text starts at 155, not on the 8-pixel grid.
        EXPECT_TRUE(cellsShow(s(), 20, 469, types[type - 1], kBlack, kLightGrey));
        EXPECT_TRUE(cellsShow(s(), 155, 469, line.substr(19), kBlack, kLightGrey));
        const int end = 155 + 8 * static_cast<int>(line.size() - 19);
        EXPECT_TRUE(filled(s(), end, 463, 500, 479, kLightGrey));
      }
}
