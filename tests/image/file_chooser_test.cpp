// The file chooser of "Cteni souboru", driven through the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

constexpr const char* kOpenChooser = "<Down><Enter>";

// file0001 .. fileNNNN, listed in that order.
std::string numberedName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "file%04d", n);
  return name;
}

void writeNumberedFiles(const WorkArea& area, int count) {
  for (int n = 1; n <= count; ++n) area.writeFile("data/" + numberedName(n) + ".tvk", dataFileHeaderText(1, 1));
}

int nameX(int index) { return 165 + 80 * (((index - 1) / 10) % 2); }
int nameY(int index) { return 165 + 15 * ((index - 1) % 10); }

// The 71 x 15 cell of an entry shows its name (or nothing) in the text colour
// on a plain ground of one colour.
::testing::AssertionResult cellShows(const platform::Surface& s, int index, const std::string& name, std::uint8_t text,
                                     std::uint8_t ground) {
  const int x = nameX(index), y = nameY(index);
  for (const auto& [x1, y1, x2, y2] :
       {std::array{x - 4, y - 4, x + 66, y - 1}, std::array{x - 4, y + 8, x + 66, y + 10},
        std::array{x - 4, y, x - 1, y + 7}, std::array{x + 64, y, x + 66, y + 7}})
    if (auto r = filled(s, x1, y1, x2, y2, ground); !r) return r << " around entry " << index;
  if (name.empty()) return filled(s, x, y, x + 63, y + 7, ground) << " at empty entry " << index;
  return cellsShow(s, x, y, name + std::string(8 - name.size(), ' '), text, ground) << " at entry " << index;
}

struct PanelState {
  int marker;
  bool rightIndicator;
  bool leftIndicator;
};

// The panel shows the page of the marker from these names (index 1 first),
// the marker on its entry and exactly the page indicators given.
::testing::AssertionResult panelShows(const platform::Surface& s, const std::vector<std::string>& names,
                                      const PanelState& state) {
  if (auto r = filled(s, 153, 321, 330, 325, kBlack); !r) return r << " (panel shadow)";
  const int first = (state.marker - 1) / 20 * 20 + 1;
  for (int index = first; index < first + 20; ++index) {
    const std::string name = index <= static_cast<int>(names.size()) ? names[index - 1] : "";
    const bool marked = index == state.marker;
    if (auto r = cellShows(s, index, name, marked ? kWhite : kYellow, marked ? kRed : kBlue); !r) return r;
  }
  const std::string right(1, '\x1a'), left(1, '\x1b');
  if (auto r = state.rightIndicator ? cellsShow(s, 318, 310, right, kLightGreen, kBlue)
                                    : filled(s, 318, 310, 325, 317, kBlue);
      !r)
    return r << " (right indicator)";
  if (auto r =
          state.leftIndicator ? cellsShow(s, 150, 310, left, kLightGreen, kBlue) : filled(s, 150, 310, 157, 317, kBlue);
      !r)
    return r << " (left indicator)";
  return ::testing::AssertionSuccess();
}

struct Step {
  const char* keys;
  PanelState after;
};

// Opens the chooser over count numbered files, presses each step's keys and
// checks the panel after each, then leaves with Esc: the main screen is back
// as it was.
void runSteps(int count, const PanelState& start, const std::vector<Step>& steps) {
  WorkArea area;
  writeNumberedFiles(area, count);
  std::vector<std::string> names;
  for (int n = 1; n <= std::min(count, 100); ++n) names.push_back(numberedName(n));

  std::string keys = std::string(kOpenChooser) + "<shot s0>";
  for (std::size_t i = 0; i < steps.size(); ++i)
    keys += std::string(steps[i].keys) + "<shot s" + std::to_string(i + 1) + ">";
  keys += "<Esc>";
  const BinaryRun run = runBinary(area, keys);
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_TRUE(panelShows(run.shot("s0"), names, start));
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_TRUE(panelShows(run.shot("s" + std::to_string(i + 1)), names, steps[i].after))
        << "after step " << i + 1 << " (" << steps[i].keys << ")";

  WorkArea reference;
  EXPECT_TRUE(sameSurface(run.screen, runBinary(reference, "<Down>").screen));
}

}  // namespace

TEST(FileChooser, FifteenFilesFitOnePageWithoutIndicators) {
  runSteps(15, {1, false, false},
           {
               {"<Up>", {1, false, false}},
               {"<Left>", {1, false, false}},
               {"<Down><Down>", {3, false, false}},
               {"<Right>", {13, false, false}},
               {"<Right>", {13, false, false}},  // entry 23 is empty
               {"<Left>", {3, false, false}},
               {"<Down><Down><Down><Down>", {7, false, false}},
               {"<Right>", {7, false, false}},  // entry 17 is empty
               {"<Down><Down><Down>", {10, false, false}},
               {"<Down>", {11, false, false}},  // foot of the left column to the top of the right one
               {"<Up>", {10, false, false}},
               {"<Right><Down><Down><Down><Down><Down>", {15, false, false}},  // entry 20 is empty
               {"<Down>", {15, false, false}},                                 // nothing after the last name
           });
}

TEST(FileChooser, TwentyFiveFilesTurnThePage) {
  runSteps(25, {1, true, false},
           {
               {"<Right>", {11, true, false}},
               {"<Right>", {21, false, true}},  // from the right column to the next page
               {"<Right>", {21, false, true}},  // entry 31 is empty
               {"<Left>", {11, true, false}},
               {"H", {10, true, false}},  // capital H is Up
               {"M", {20, true, false}},  // capital M is Right
               {"P", {21, false, true}},  // capital P is Down: foot of the right column to the next page
               {"<Down><Down><Down><Down>", {25, false, true}},
               {"<Down>", {25, false, true}},
               {"<Up><Up><Up><Up><Up>", {20, true, false}},  // Up at 21 turns back to the foot of the right column
               {"K", {10, true, false}},                     // capital K is Left
               {"<Left>", {10, true, false}},
           });
}

TEST(FileChooser, HundredFilesStopAtTheLastEntry) {
  runSteps(100, {1, true, false},
           {
               {"<Right><Right><Right><Right><Right><Right><Right><Right><Right>", {91, false, true}},
               {"<Right>", {91, false, true}},
               {"<Down><Down><Down><Down><Down><Down><Down><Down><Down>", {100, false, true}},
               {"<Down>", {100, false, true}},
               {"<Up><Up><Up><Up><Up><Right>", {95, false, true}},
               {"<Left><Left>", {75, true, true}},
           });
}

TEST(FileChooser, MoreThanHundredFilesShowTheOverflowBoxOnce) {
  WorkArea area;
  writeNumberedFiles(area, 101);
  const BinaryRun run =
      runBinary(area, std::string(kOpenChooser) +
                          "<shot box>x<shot panel><Right><Right><Right><Right><Right><Right><Right>"
                          "<Right><Right><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><shot last>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface box = run.shot("box");
  EXPECT_TRUE(filled(box, 446, 85, 450, 115, kBlack));
  EXPECT_TRUE(filled(box, 85, 108, 450, 115, kBlack));
  EXPECT_TRUE(cellsShow(box, 85, 85, "V pracovnim adresari je vice jak 100 souboru!", kWhite, kBlue));
  EXPECT_TRUE(cellsShow(box, 85, 95, "Proto bylo precteno prvnich 100.", kWhite, kBlue));
  EXPECT_TRUE(filled(box, 80, 80, 84, 107, kBlue));
  EXPECT_TRUE(holdsBackground(box, 148, 150, 330, 325));  // the panel comes after the box
  EXPECT_EQ(run.log, (std::vector<std::string>{"sound 800", "delay 300", "nosound", "shot box", "shot panel",
                                               "shot last", "end-of-keys", "exit 3"}));

  std::vector<std::string> names;
  for (int n = 1; n <= 100; ++n) names.push_back(numberedName(n));
  const platform::Surface panel = run.shot("panel");
  EXPECT_TRUE(holdsBackground(panel, 80, 80, 147, 115));
  EXPECT_TRUE(holdsBackground(panel, 80, 80, 450, 149));
  EXPECT_TRUE(panelShows(panel, names, {1, true, false}));
  EXPECT_TRUE(panelShows(run.shot("last"), names, {100, false, true}));  // the 101st name was not stored
}
