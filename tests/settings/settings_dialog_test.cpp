// "Nastaveni", driven through the built program, and its memory use in this
// process.
#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "screen_common/interactive_run.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

// The main menu's row 4, then Enter.
const std::string kOpen = "<Down><Down><Down><Enter>";

int barTop(int row) { return 123 + 20 * (row - 1); }

// The dialog with row `highlighted` on the bar and the three texts.
::testing::AssertionResult dialogShows(const platform::Surface& s, int highlighted, const char* type, const char* block,
                                       const char* mode) {
  const char* const texts[] = {type, block, mode};
  if (auto r = filled(s, 396, 122, 400, 191, kBlack); !r) return r << " (shadow right)";
  if (auto r = filled(s, 232, 187, 400, 191, kBlack); !r) return r << " (shadow below)";
  if (auto r = filled(s, 227, 117, 395, 122, kBlue); !r) return r << " (panel top)";
  for (int row = 1; row <= 3; ++row) {
    const int top = barTop(row);
    const bool lit = row == highlighted;
    if (auto r = cellsShow(s, 237, top + 4, texts[row - 1], lit ? kWhite : kYellow, lit ? kRed : kBlue); !r)
      return r << " (row " << row << ")";
    if (auto r = filled(s, 227, top, 236, top + 15, lit ? kRed : kBlue); !r) return r << " (row " << row << ")";
  }
  return ::testing::AssertionSuccess();
}

// The status panel: type and block texts, and what the mode field shows.
::testing::AssertionResult statusShows(const platform::Surface& s, const char* type, const char* block,
                                       const char* modeText) {
  if (auto r = cellsShow(s, 20, 469, type, kBlack, kLightGrey); !r) return r;
  if (auto r = cellsShow(s, 155, 469, block, kBlack, kLightGrey); !r) return r;
  if (auto r = cellsShow(s, 275, 469, modeText, kBlack, kLightGrey); !r) return r;
  return filled(s, 275 + 8 * static_cast<int>(std::string(modeText).size()), 463, 639, 479, kLightGrey);
}

}  // namespace

TEST(SettingsDialog, EnterStepsEachRowAndTheStatusPanelFollows) {
  WorkArea area;
  const BinaryRun run = runBinary(area, kOpen +
                                            "<shot open><Enter><shot t2><Enter><shot t3><Enter><shot t4><Enter>"
                                            "<shot t1><Enter><shot t2again>"
                                            "<Down><shot row2><Enter><shot b2><Enter><shot b1>"
                                            "<Down><Enter><shot m2><Enter><shot m1><Enter><Up><Enter><shot b2m2>");
  ASSERT_EQ(run.exitCode, 3);
  struct Step {
    const char* shot;
    int row;
    const char *type, *block, *mode;
    const char *statusType, *statusBlock, *statusMode;
  };
  const Step steps[] = {
      {"open", 1, "Pamet typu 93C46", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C46", "v bloku cislo 1", "."},
      {"t2", 1, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 1", "."},
      {"t3", 1, "Pamet typu 93C57", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C57", "v bloku cislo 1", "."},
      {"t4", 1, "Pamet typu 93C66", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C66", "v bloku cislo 1", "."},
      {"t1", 1, "Pamet typu 93C46", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C46", "v bloku cislo 1", "."},
      {"t2again", 1, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 1", "."},
      {"row2", 2, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 1", "."},
      {"b2", 2, "Pamet typu 93C56", "Pamet v bloku c.2", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 2", "."},
      {"b1", 2, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 1", "."},
      {"m2", 3, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 2", "Pamet typu 93C56", "v bloku cislo 1",
       "(hexadecimalni rezim)."},
      {"m1", 3, "Pamet typu 93C56", "Pamet v bloku c.1", "Rezim 1", "Pamet typu 93C56", "v bloku cislo 1", "."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shot);
    const platform::Surface s = run.shot(step.shot);
    EXPECT_TRUE(dialogShows(s, step.row, step.type, step.block, step.mode));
    EXPECT_TRUE(statusShows(s, step.statusType, step.statusBlock, step.statusMode));
  }
  // A socket change in mode 2 draws its full stop over the parenthesis.
  const platform::Surface last = run.shot("b2m2");
  EXPECT_TRUE(dialogShows(last, 2, "Pamet typu 93C56", "Pamet v bloku c.2", "Rezim 2"));
  EXPECT_TRUE(textAt(last, 275, 469, "(", kBlack));
  EXPECT_TRUE(textAt(last, 275, 469, ".", kBlack));
  EXPECT_TRUE(cellsShow(last, 283, 469, "hexadecimalni rezim).", kBlack, kLightGrey));
}

TEST(SettingsDialog, UpAndDownWrapAndOtherKeysAreIgnored) {
  WorkArea area;
  const BinaryRun run =
      runBinary(area, kOpen +
                          "<shot open><Up><shot up><Down><shot down><Up><Up><shot row2>"
                          "x<#13><PgDn><Left><#0><#13><#0><#27><Tab> <shot ignored><Down><Down><shot row1>");
  ASSERT_EQ(run.exitCode, 3);
  const char* const values[] = {"Pamet typu 93C46", "Pamet v bloku c.1", "Rezim 1"};
  EXPECT_TRUE(dialogShows(run.shot("up"), 3, values[0], values[1], values[2]));
  EXPECT_TRUE(sameSurface(run.shot("down"), run.shot("open")));
  EXPECT_TRUE(dialogShows(run.shot("row2"), 2, values[0], values[1], values[2]));
  // <#13> is Enter on row 2; after it nothing else changed a thing.
  const platform::Surface ignored = run.shot("ignored");
  EXPECT_TRUE(dialogShows(ignored, 2, values[0], "Pamet v bloku c.2", values[2]));
  EXPECT_TRUE(statusShows(ignored, values[0], "v bloku cislo 2", "."));
  EXPECT_TRUE(dialogShows(run.shot("row1"), 1, values[0], "Pamet v bloku c.2", values[2]));
}

TEST(SettingsDialog, ClosesWithTheScreenAsItWas) {
  WorkArea area;
  // Esc at once; then the dialog again with a change of mode.
  const BinaryRun run =
      runBinary(area,
                "<Down><Down><Down><shot menu><Enter><Esc><shot closed><Enter><Down><Down><Enter><Esc>"
                "<shot changed>");
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_TRUE(sameSurface(run.shot("closed"), run.shot("menu")));
  const platform::Surface changed = run.shot("changed");
  EXPECT_TRUE(sameRegion(changed, run.shot("menu"), 0, 0, 639, 462));
  EXPECT_TRUE(statusShows(changed, "Pamet typu 93C46", "v bloku cislo 1", "(hexadecimalni rezim)."));
}

TEST(SettingsDialog, OpeningAndClosingLeavesMemoryUseUnchanged) {
  constexpr int kTimes = 50;
  std::string keys;
  for (int i = 0; i <= kTimes; ++i) keys += "<Down><Enter><Esc>";
  SimSession session(simOptions(), keys);
  InteractiveRun run(session.adapter());
  settingsDialog(run);
  const std::size_t before = heapBytesInUse();
  for (int i = 0; i < kTimes; ++i) settingsDialog(run);
  EXPECT_EQ(heapBytesInUse(), before);
  EXPECT_EQ(run.chip.block, 2);  // each of the 51 dialogs toggled the socket once
  EXPECT_EQ(platform::screen().color(), kWhite);
}
