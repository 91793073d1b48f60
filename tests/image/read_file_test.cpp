// "Cteni souboru": the header check, the sub-menu and what its entries do,
// driven through the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/read_file.h"
#include "platform/error.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "ports/sim/adapter.h"
#include "screen_common/interactive_run.h"
#include "support/data_files.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

constexpr const char* kOpenChooser = "<Down><Enter>";
constexpr int kViewY = 95, kProgramY = 115, kBlockY = 135;

// The main screen with the menu bar on "Cteni souboru" and nothing else changed.
const platform::Surface& menuOnReadFile() {
  static const platform::Surface screen = [] {
    WorkArea area;
    return runBinary(area, "<Down>").screen;
  }();
  return screen;
}

::testing::AssertionResult statusShows(const platform::Surface& s, const char* chip, int block, int mode) {
  if (auto r = cellsShow(s, 20, 469, std::string("Pamet typu ") + chip, kBlack, kLightGrey); !r) return r;
  // The mode's field begins on the full stop after the socket number.
  if (auto r = cellsShow(s, 155, 469, "v bloku cislo " + std::to_string(block), kBlack, kLightGrey); !r) return r;
  return cellsShow(s, 275, 469, mode == 1 ? "." : "(hexadecimalni rezim).", kBlack, kLightGrey);
}

// One entry's bar rectangle: its text in the text colour on a plain ground.
::testing::AssertionResult entryShows(const platform::Surface& s, int y, const std::string& text, std::uint8_t colour,
                                      std::uint8_t ground) {
  const int textEnd = 95 + 8 * static_cast<int>(text.size());
  for (const auto& [x1, y1, x2, y2] : {std::array{85, y - 4, 268, y - 1}, std::array{85, y + 8, 268, y + 10},
                                       std::array{85, y, 94, y + 7}, std::array{textEnd, y, 268, y + 7}})
    if (auto r = filled(s, x1, y1, x2, y2, ground); !r) return r << " around the entry at y " << y;
  return cellsShow(s, 95, y, text, colour, ground);
}

::testing::AssertionResult subMenuShows(const platform::Surface& s, int highlightY, int block) {
  if (auto r = filled(s, 269, 90, 273, 159, kBlack); !r) return r << " (shadow)";
  if (auto r = filled(s, 90, 155, 273, 159, kBlack); !r) return r << " (shadow)";
  if (auto r = filled(s, 85, 85, 268, 90, kBlue); !r) return r << " (box)";
  if (auto r = filled(s, 85, 146, 268, 154, kBlue); !r) return r << " (box)";
  const std::vector<std::pair<int, std::string>> entries{{kViewY, "Zobrazeni cele pameti"},
                                                         {kProgramY, "Programovani pameti"},
                                                         {kBlockY, "Blok c." + std::to_string(block)}};
  for (const auto& [y, text] : entries) {
    const bool lit = y == highlightY;
    if (auto r = entryShows(s, y, text, lit ? kWhite : kYellow, lit ? kRed : kBlue); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult messageBoxShows(const platform::Surface& s, int boxRight, const char* line1,
                                           const char* line2) {
  if (auto r = filled(s, boxRight + 1, 85, boxRight + 5, 112, kBlack); !r) return r << " (shadow)";
  if (auto r = filled(s, 85, 108, boxRight + 5, 112, kBlack); !r) return r << " (shadow)";
  if (auto r = filled(s, 80, 80, 84, 107, kBlue); !r) return r << " (box)";
  if (auto r = cellsShow(s, 85, 85, line1, kYellow, kBlue); !r) return r;
  return cellsShow(s, 85, 95, line2, kYellow, kBlue);
}

}  // namespace

TEST(ReadFile, EmptyDirectoryShowsTheNoFileBox) {
  WorkArea area;
  area.writeFile("data/notes.txt", dataFileHeaderText(2, 2));
  area.writeFile("data/.hidden.tvk", dataFileHeaderText(2, 2));
  const BinaryRun run = runBinary(area, std::string(kOpenChooser) + "<shot box>x<shot after>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface box = run.shot("box");
  EXPECT_TRUE(messageBoxShows(box, 295, "V pracovnim adresari nebyl", "nalezen zadny soubor!"));
  EXPECT_TRUE(holdsBackground(box, 148, 150, 330, 325));  // the chooser's panel is gone already
  EXPECT_EQ(run.log, (std::vector<std::string>{"sound 800", "delay 300", "nosound", "shot box", "shot after",
                                               "end-of-keys", "exit 3"}));
  EXPECT_TRUE(sameSurface(run.shot("after"), menuOnReadFile()));
}

TEST(ReadFile, EscInTheChooserChangesNothing) {
  WorkArea area;
  area.writeFile("data/a.tvk", dataFileHeaderText(4, 2));
  const BinaryRun run = runBinary(area, std::string(kOpenChooser) + "<Esc>");
  EXPECT_TRUE(sameSurface(run.screen, menuOnReadFile()));
  EXPECT_EQ(run.log, (std::vector<std::string>{"end-of-keys", "exit 3"}));
}

TEST(ReadFile, LongAndUpperCaseNamesAreShownCutAndOpenTheListedFile) {
  WorkArea area;
  area.writeFile("data/abcdefgh1.tvk", dataFileHeaderText(1, 2));
  area.writeFile("data/abcdefgh2.TVK", dataFileHeaderText(3, 2));
  area.writeFile("data/LONGUPPERCASE.TVK", dataFileHeaderText(2, 1));
  area.writeFile("data/short.Tvk", dataFileHeaderText(4, 1));
  const BinaryRun run = runBinary(area, std::string(kOpenChooser) + "<shot list><Down><Down><Enter><shot third>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface list = run.shot("list");
  EXPECT_TRUE(cellsShow(list, 165, 165, "LONGUPPE", kWhite, kRed));
  EXPECT_TRUE(cellsShow(list, 165, 180, "abcdefgh", kYellow, kBlue));
  EXPECT_TRUE(cellsShow(list, 165, 195, "abcdefgh", kYellow, kBlue));
  EXPECT_TRUE(cellsShow(list, 165, 210, "short   ", kYellow, kBlue));
  EXPECT_TRUE(statusShows(run.shot("third"), "93C57", 1, 2));

  const BinaryRun first = runBinary(area, std::string(kOpenChooser) + "<Enter><shot first>");
  EXPECT_TRUE(statusShows(first.shot("first"), "93C56", 1, 1));
}

TEST(ReadFile, AnIncorrectHeaderShowsTheBoxAndKeepsTheSettings) {
  const std::vector<std::string> headers{"abcd\r\n0001\r\n0000",
                                         "0002\r\n\r\n0000",
                                         "0007\r\n0001\r\n0000",
                                         "0001\r\n0003\r\n",
                                         "1 \r\n0001\r\n",
                                         "0002",
                                         ""};
  for (const std::string& contents : headers) {
    SCOPED_TRACE(testing::PrintToString(contents));
    WorkArea area;
    area.writeFile("data/bad.tvk", contents);
    sim::Adapter adapter;
    // The settings dialog, opened after the box and closed again, shows the
    // chip the run kept.
    const InProcessRun run = runInProcess(
        area, std::string(kOpenChooser) + "<Enter><shot box>x<Down><Down><Enter><shot settings><Esc><Up><Up>", adapter);
    ASSERT_EQ(run.exitCode, 3);
    EXPECT_TRUE(messageBoxShows(surfaceFromPng(area.shotsDir() + "/box.png"), 265, "Soubor neni korektni!",
                                "Proto nebude precten!"));
    const platform::Surface settings = surfaceFromPng(area.shotsDir() + "/settings.png");
    EXPECT_TRUE(cellsShow(settings, 237, 127, "Pamet typu 93C46", kWhite, kRed));
    EXPECT_TRUE(cellsShow(settings, 237, 167, "Rezim 1", kYellow, kBlue));
    EXPECT_EQ(run.log, (std::vector<std::string>{"sound 800", "delay 300", "nosound", "shot box", "shot settings",
                                                 "end-of-keys"}));
    EXPECT_TRUE(sameSurface(platform::screen(), menuOnReadFile()));
    EXPECT_TRUE(statusShows(platform::screen(), "93C46", 1, 1));
  }
}

TEST(ReadFile, HeaderValuesInAnyAcceptedFormSwitchTheStatusPanel) {
  WorkArea area;
  area.writeFile("data/forms.tvk", "   2 and more\r\n$2\r\n");
  const BinaryRun run = runBinary(area, std::string(kOpenChooser) + "<Enter><shot menu>");
  const platform::Surface menu = run.shot("menu");
  EXPECT_TRUE(statusShows(menu, "93C56", 1, 2));
  EXPECT_TRUE(subMenuShows(menu, kViewY, 1));
  EXPECT_TRUE(holdsBackground(menu, 148, 160, 330, 325));  // the chooser's panel is gone
}

TEST(ReadFile, ViewerShowsTheFileInItsOwnLayoutAndGivesTheScreenBack) {
  WorkArea area;
  std::vector<std::string> words;
  for (unsigned n = 0; n < 128; ++n) words.push_back(hexWord(0x1000 + 7 * n));
  area.writeFile("data/c56w.tvk", dataFileText(2, 2, words));
  const BinaryRun run = runBinary(
      area, std::string(kOpenChooser) + "<Enter><shot menu><Enter><shot view><PgDn>Q<shot still><Esc><shot back>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface menu = run.shot("menu");
  EXPECT_TRUE(statusShows(menu, "93C56", 1, 2));

  // One page: 12 rows of 10 words and a 13th row of 8.
  const platform::Surface view = run.shot("view");
  for (int row = 0; row < 13; ++row) {
    EXPECT_TRUE(textAt(view, 15, 102 + 25 * row, hexWord(10 * row), kWhite)) << row;
    for (int column = 0; column < 10; ++column) {
      const int address = 10 * row + column, x = 55 + 55 * column, y = 95 + 25 * row;
      if (address < 128)
        EXPECT_TRUE(cellsShow(view, x + 7, y + 7, words[address], kBlack, kYellow)) << address;
      else
        EXPECT_TRUE(filled(view, x, y, x + 43, y + 20, kBlue)) << address;
    }
  }
  EXPECT_TRUE(statusShows(view, "93C56", 1, 2));
  EXPECT_TRUE(sameRegion(view, menu, 0, 0, 639, 17));  // the title bar stays
  EXPECT_TRUE(holdsBackground(view, 0, 18, 639, 64));
  EXPECT_TRUE(holdsBackground(view, 0, 436, 639, 460));
  EXPECT_TRUE(sameSurface(run.shot("still"), view));
  EXPECT_TRUE(sameSurface(run.shot("back"), menu));
}

TEST(ReadFile, SubMenuHighlightWraps) {
  WorkArea area;
  area.writeFile("data/a.tvk", dataFileHeaderText(1, 1));
  const BinaryRun run =
      runBinary(area, std::string(kOpenChooser) +
                          "<Enter><Up><shot up>P<shot wrapped>H<shot back><Down><shot down>x<PgDn><shot same>");
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_TRUE(subMenuShows(run.shot("up"), kBlockY, 1));
  EXPECT_TRUE(subMenuShows(run.shot("wrapped"), kViewY, 1));
  EXPECT_TRUE(subMenuShows(run.shot("back"), kBlockY, 1));
  EXPECT_TRUE(subMenuShows(run.shot("down"), kViewY, 1));
  EXPECT_TRUE(sameSurface(run.shot("same"), run.shot("down")));
}

TEST(ReadFile, SocketEntryTogglesAndTheSettingsStayAfterEsc) {
  WorkArea area;
  area.writeFile("data/a.tvk", dataFileHeaderText(4, 2));
  const BinaryRun run = runBinary(
      area, std::string(kOpenChooser) + "<Enter><Up><Enter><shot two><Enter><shot one><Enter><Esc><shot after>");
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_TRUE(subMenuShows(run.shot("two"), kBlockY, 2));
  EXPECT_TRUE(statusShows(run.shot("two"), "93C66", 2, 2));
  EXPECT_TRUE(subMenuShows(run.shot("one"), kBlockY, 1));
  EXPECT_TRUE(statusShows(run.shot("one"), "93C66", 1, 2));

  // Esc clears the sub-menu; the file's chip type and mode and the socket stay.
  const platform::Surface after = run.shot("after");
  EXPECT_TRUE(holdsBackground(after, 85, 85, 273, 159));
  EXPECT_TRUE(statusShows(after, "93C66", 2, 2));
  EXPECT_TRUE(sameRegion(after, menuOnReadFile(), 0, 0, 639, 462));
}

namespace {

// Removes a file at the first key, then answers Enter: the file the chooser
// listed is gone when it is opened.
class VanishingFileKeyboard final : public platform::Keyboard {
 public:
  explicit VanishingFileKeyboard(std::string path) : path_(std::move(path)) {}
  std::uint8_t readKey() override {
    std::filesystem::remove(path_);
    return platform::key::kEnter;
  }

 private:
  std::string path_;
};

}  // namespace

TEST(ReadFile, AListedFileThatIsGoneWhenOpenedIsTheFatalStop) {
  SimSession sim;
  sim.area().writeFile("data/gone.tvk", dataFileHeaderText(1, 1));
  VanishingFileKeyboard keyboard(sim.area().path("data/gone.tvk"));
  platform::Host host = platform::installedHost();
  host.keyboard = &keyboard;
  platform::installHost(host);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(sim.area().root());
  try {
    InteractiveRun interactive(sim.adapter());
    readFileMenu(interactive);
    ADD_FAILURE() << "readFileMenu returned";
  } catch (const platform::Error& error) {
    const std::string report = error.what();
    EXPECT_EQ(error.exitCode(), platform::exit_code::kFatal);
    EXPECT_NE(report.find("gone.tvk"), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
  }
  std::filesystem::current_path(here);
}
