// The main screen and menu, driven through the built program.
#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

const char* const kRowTexts[] = {"Assembler",      "Cteni souboru",  "Zapis souboru",  "Nastaveni",  "Prevod DEC/BIN",
                                 "Prevod BIN/DEC", "Prevod DEC/HEX", "Prevod HEX/DEC", "O programu", "Konec programu"};

int barTop(int row) { return 105 + 20 * (row - 1); }

// The row as painted without the highlight: yellow text on blue.
::testing::AssertionResult rowPlain(const platform::Surface& s, int row) {
  return cellsShow(s, 490, barTop(row) + 5, kRowTexts[row - 1], kYellow, kBlue);
}
::testing::AssertionResult rowHighlighted(const platform::Surface& s, int row) {
  const int top = barTop(row);
  if (auto r = cellsShow(s, 490, top + 5, kRowTexts[row - 1], kWhite, kRed); !r) return r;
  if (auto r = filled(s, 477, top, 489, top + 15, kRed); !r) return r;
  return filled(s, 477, top, 610, top + 4, kRed);
}

}  // namespace

TEST(MainScreen, StartupShowsTitleMenuAndStatus) {
  const platform::Surface& s = startupScreen();
  EXPECT_TRUE(textAt(s, 183, 5, "Programovani seriovych pameti 93Cxx", kBlue));
  EXPECT_TRUE(filled(s, 0, 0, 182, 17, kLightGrey));
  EXPECT_TRUE(holdsBackground(s, 0, 18, 476, 462));
  EXPECT_TRUE(filled(s, 611, 100, 615, 104, kLightGrey) == false);  // pattern, not solid, above the shadow
  EXPECT_TRUE(filled(s, 611, 105, 615, 315, kBlack));               // shadow right of the panel
  EXPECT_TRUE(filled(s, 482, 311, 615, 315, kBlack));               // shadow below it
  EXPECT_TRUE(rowHighlighted(s, 1));
  for (int row = 2; row <= 10; ++row) EXPECT_TRUE(rowPlain(s, row)) << row;
  EXPECT_TRUE(cellsShow(s, 20, 469, "Pamet typu 93C46", kBlack, kLightGrey));
  EXPECT_TRUE(cellsShow(s, 155, 469, "v bloku cislo 1.", kBlack, kLightGrey));
  EXPECT_TRUE(filled(s, 283, 463, 639, 479, kLightGrey));  // nothing after the full stop
}

TEST(MainScreen, HighlightWrapsWithoutATrace) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Up><shot up><Down><shot back><Down><Down><Up><Up><shot again>");
  EXPECT_EQ(run.exitCode, 3);
  const platform::Surface up = run.shot("up");
  EXPECT_TRUE(rowHighlighted(up, 10));
  EXPECT_TRUE(rowPlain(up, 1));
  EXPECT_TRUE(sameSurface(run.shot("back"), startupScreen()));
  EXPECT_TRUE(sameSurface(run.shot("again"), startupScreen()));

  // Down from row 10 comes back to row 1.
  const BinaryRun down = runBinary(area, "<Down><Down><Down><Down><Down><Down><Down><Down><Down><shot ten><Down>");
  EXPECT_TRUE(rowHighlighted(down.shot("ten"), 10));
  EXPECT_TRUE(sameSurface(down.screen, startupScreen()));
}

TEST(MainScreen, OtherKeysChangeNothing) {
  WorkArea area;
  // Esc, letters, other extended keys, and 13 as the second byte of an extended key.
  const BinaryRun run = runBinary(area, "<Esc>aQ <Left><Right><PgDn><PgUp><F1><Home><#0><#13><#0><#80>H<Tab>");
  EXPECT_EQ(run.exitCode, 3);
  // <#0><#80> is Down; nothing else moved the bar.
  const BinaryRun reference = runBinary(area, "<Down>");
  EXPECT_TRUE(sameSurface(run.screen, reference.screen));
}

TEST(MainScreen, AboutBoxWaitsForEscAndRestoresTheScreen) {
  WorkArea area;
  const BinaryRun run =
      runBinary(area, "<Up><Up><shot row9><Enter><shot about>x<Enter><Down><Up><#0><#27><shot still><Esc><shot after>");
  EXPECT_EQ(run.exitCode, 3);
  const platform::Surface about = run.shot("about");
  EXPECT_TRUE(filled(about, 100, 120, 114, 225, kBlue));
  EXPECT_TRUE(filled(about, 356, 125, 360, 230, kBlack));
  EXPECT_TRUE(filled(about, 105, 226, 360, 230, kBlack));
  EXPECT_TRUE(textAt(about, 115, 145, "k programatoru 93Cxx.", kYellow));
  EXPECT_TRUE(rowHighlighted(about, 9));
  EXPECT_TRUE(sameSurface(run.shot("still"), about));
  EXPECT_TRUE(sameSurface(run.shot("after"), run.shot("row9")));
}

TEST(MainScreen, KonecProgramuEndsWithExitZero) {
  WorkArea area;
  // The road of a first session: row 10 via wrap-around, the about box, then the exit.
  const BinaryRun run = runBinary(area, "<Up><shot a><Up><Enter><shot b><Esc><Down><Enter>");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(rowHighlighted(run.shot("a"), 10));
  EXPECT_TRUE(textAt(run.shot("b"), 115, 145, "k programatoru 93Cxx.", kYellow));
  EXPECT_TRUE(run.hasScreen);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.back(), "exit 0");
  EXPECT_EQ(run.log, (std::vector<std::string>{"shot a", "shot b", "exit 0"}));
}

TEST(MainScreen, ScriptRunningOutEndsWithExitThree) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Down>");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.log, (std::vector<std::string>{"end-of-keys", "exit 3"}));
  EXPECT_EQ(run.err, "prog93: the key script ran out while the program waited for a key\n");
  EXPECT_TRUE(run.hasScreen);
}
