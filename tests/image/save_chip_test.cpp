// "Zapis souboru": the name entry, the overwrite question and the writing,
// through the built program; the messages, which stay only for their fixed
// time, in this process.
#include "image/save_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/graphics.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

// The main menu's row 3, then Enter.
const std::string kOpen = "<Down><Down><Enter>";
const std::string kOldContents = "0001\r\n0001\r\nOLD!";
constexpr std::size_t k93C46FileSize = 536;

// The file names in the work area's data directory.
std::set<std::string> dataFiles(const WorkArea& area) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(area.dataDir()))
    names.insert(entry.path().filename().string());
  return names;
}

// The log without its screenshot lines.
std::vector<std::string> events(const BinaryRun& run) {
  std::vector<std::string> lines;
  std::copy_if(run.log.begin(), run.log.end(), std::back_inserter(lines),
               [](const std::string& line) { return line.rfind("shot ", 0) != 0; });
  return lines;
}

const std::vector<std::string> kResultOnly = {"delay 3000", "end-of-keys", "exit 3"};
const std::vector<std::string> kQuestionThenResult = {"sound 800",  "delay 100",   "nosound",
                                                      "delay 3000", "end-of-keys", "exit 3"};

// The main screen with row 3 highlighted: what the save must return to.
const platform::Surface& menuOnRow3() {
  static const platform::Surface screen = [] {
    WorkArea area;
    return runBinary(area, "<Down><Down>").screen;
  }();
  return screen;
}

// A box from (110,155) to (right,180) with its shadow, over the background.
::testing::AssertionResult boxShown(const platform::Surface& s, int right) {
  if (auto r = filled(s, 110, 155, 114, 180, kBlue); !r) return r;
  if (auto r = filled(s, right + 1, 160, right + 5, 185, kBlack); !r) return r << " (shadow right)";
  if (auto r = filled(s, 115, 181, right + 5, 185, kBlack); !r) return r << " (shadow below)";
  if (right + 6 <= 460) return holdsBackground(s, right + 6, 155, 460, 185);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult caretAt(const platform::Surface& s, int x) {
  if (auto r = filled(s, x, 173, x + 7, 173, kLightGreen); !r) return r;
  for (int other = 380; other <= 444; other += 8)
    if (other != x)
      if (auto r = filled(s, other, 173, other + 7, 173, kBlue); !r) return r << " (old caret at " << other << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(SaveChip, NewNameWritesTheFileAndReturnsToTheMenu) {
  WorkArea area;
  const BinaryRun run = runBinary(area, kOpen + "<shot empty>ABC<shot typed><Enter>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface empty = run.shot("empty");
  EXPECT_TRUE(boxShown(empty, 455));
  EXPECT_TRUE(cellsShow(empty, 115, 165, "Zapis obsahu pameti do souboru : ", kYellow, kBlue));
  EXPECT_TRUE(caretAt(empty, 380));
  const platform::Surface typed = run.shot("typed");
  EXPECT_TRUE(cellsShow(typed, 380, 165, "ABC", kWhite, kBlue));
  EXPECT_TRUE(caretAt(typed, 404));

  EXPECT_EQ(dataFiles(area), std::set<std::string>{"ABC.tvk"});
  EXPECT_EQ(area.readFile("data/ABC.tvk").size(), k93C46FileSize);
  EXPECT_EQ(events(run), kResultOnly);
  EXPECT_TRUE(sameSurface(run.screen, menuOnRow3()));
}

TEST(SaveChip, ExistingNameIsOverwrittenOnlyAfterA) {
  struct Case {
    const char* answer;
    bool overwritten;
  };
  const Case cases[] = {{"a", true}, {"A", true}, {"N", false}, {"<Down>", false}, {"<Enter>", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    WorkArea area;
    area.writeFile("data/OLD.tvk", kOldContents);
    const BinaryRun run = runBinary(area, kOpen + "OLD<Enter><shot question>" + c.answer);
    ASSERT_EQ(run.exitCode, 3);
    const platform::Surface question = run.shot("question");
    EXPECT_TRUE(boxShown(question, 370));
    EXPECT_TRUE(cellsShow(question, 115, 165, "Soubor existuje! Prepsat [A/N]?", kLightRed, kBlue));
    EXPECT_EQ(events(run), kQuestionThenResult);
    if (c.overwritten)
      EXPECT_EQ(area.readFile("data/OLD.tvk").size(), k93C46FileSize);
    else
      EXPECT_EQ(area.readFile("data/OLD.tvk"), kOldContents);
    EXPECT_EQ(dataFiles(area), std::set<std::string>{"OLD.tvk"});
    // The scan code an arrow leaves behind reaches the menu, which ignores it.
    EXPECT_TRUE(sameSurface(run.screen, menuOnRow3()));
  }
}

// The question asks for the letter of its language, and only that letter
// overwrites: A (ano) in Czech, Y in English, where A keeps the file.
TEST(SaveChip, OnlyTheYesLetterOfTheScreensLanguageOverwrites) {
  struct Case {
    const char* language;
    const char* answer;
    bool overwritten;
  };
  const Case cases[] = {{"cs", "A", true}, {"cs", "Y", false}, {"cs", "y", false}, {"en", "Y", true},
                        {"en", "y", true}, {"en", "A", false}, {"en", "a", false}, {"en", "N", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.answer);
    WorkArea area;
    area.writeFile("data/OLD.tvk", kOldContents);
    const BinaryRun run = runBinary(area, kOpen + "OLD<Enter><shot question>" + c.answer, {"--lang", c.language});
    ASSERT_EQ(run.exitCode, 3);
    const platform::Surface question = run.shot("question");
    EXPECT_TRUE(boxShown(question, 370));
    const char* asked =
        std::string(c.language) == "en" ? "File exists! Overwrite [Y/N]?" : "Soubor existuje! Prepsat [A/N]?";
    EXPECT_TRUE(cellsShow(question, 115, 165, asked, kLightRed, kBlue));
    EXPECT_EQ(events(run), kQuestionThenResult);
    if (c.overwritten)
      EXPECT_EQ(area.readFile("data/OLD.tvk").size(), k93C46FileSize);
    else
      EXPECT_EQ(area.readFile("data/OLD.tvk"), kOldContents);
  }
}

// The chooser lists names in any letter case, so the test for an existing
// file compares them so too, and the file that is there is the one replaced.
TEST(SaveChip, AnExistingNameInAnotherCaseAsksAndIsReplaced) {
  struct Case {
    const char* answer;
    bool overwritten;
  };
  for (const Case& c : {Case{"A", true}, Case{"N", false}}) {
    SCOPED_TRACE(c.answer);
    WorkArea area;
    area.writeFile("data/ABC.TVK", kOldContents);
    const BinaryRun run = runBinary(area, kOpen + "abc<Enter><shot question>" + c.answer);
    ASSERT_EQ(run.exitCode, 3);
    EXPECT_TRUE(cellsShow(run.shot("question"), 115, 165, "Soubor existuje! Prepsat [A/N]?", kLightRed, kBlue));
    EXPECT_EQ(events(run), kQuestionThenResult);
    EXPECT_EQ(dataFiles(area), std::set<std::string>{"ABC.TVK"});
    if (c.overwritten)
      EXPECT_EQ(area.readFile("data/ABC.TVK").size(), k93C46FileSize);
    else
      EXPECT_EQ(area.readFile("data/ABC.TVK"), kOldContents);
  }
}

// What truncating and rewriting the file would have kept: its permission
// bits, and a symbolic link, which still points where it did.
TEST(SaveChip, AnOverwriteKeepsTheFilesModeAndLink) {
  WorkArea area;
  area.writeFile("data/MODE.tvk", kOldContents);
  std::filesystem::permissions(area.path("data/MODE.tvk"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  area.writeFile("kept/REAL.tvk", kOldContents);
  std::filesystem::create_symlink("../kept/REAL.tvk", area.path("data/LINK.tvk"));
  for (const char* name : {"MODE", "LINK"}) {
    SCOPED_TRACE(name);
    const BinaryRun run = runBinary(area, kOpen + name + "<Enter>a");
    ASSERT_EQ(run.exitCode, 3);
    EXPECT_EQ(events(run), kQuestionThenResult);
  }
  EXPECT_EQ(area.readFile("data/MODE.tvk").size(), k93C46FileSize);
  EXPECT_EQ(std::filesystem::status(area.path("data/MODE.tvk")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_TRUE(std::filesystem::is_symlink(area.path("data/LINK.tvk")));
  EXPECT_EQ(area.readFile("kept/REAL.tvk").size(), k93C46FileSize);
  EXPECT_EQ(dataFiles(area), (std::set<std::string>{"LINK.tvk", "MODE.tvk"}));
}

TEST(SaveChip, ANameInTheCurrentDirectoryAlsoAsks) {
  WorkArea area;
  area.writeFile("HERE.tvk", kOldContents);
  const BinaryRun run = runBinary(area, kOpen + "HERE<Enter>a");
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_EQ(events(run), kQuestionThenResult);
  EXPECT_EQ(area.readFile("data/HERE.tvk").size(), k93C46FileSize);
  EXPECT_EQ(area.readFile("HERE.tvk"), kOldContents);
}

TEST(SaveChip, NameEntryKeys) {
  struct Case {
    const char* keys;
    const char* file;
  };
  const Case cases[] = {
      {"ABCDEFG<Left>I<shot full>", "ABCDEFGK.tvk"},  // an arrow enters its scan code's letter; a ninth is ignored
      {"<Bksp>AB<Bksp>C<shot full>", "AC.tvk"},
      // Names of hidden files, which the chooser would never list, are refused.
      {"<shot full>", ".tvk"},
      {".AB<shot full>", ".AB.tvk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WorkArea area;
    const BinaryRun run = runBinary(area, kOpen + c.keys + "<Enter>");
    ASSERT_EQ(run.exitCode, 3);
    const std::string name = std::string(c.file).substr(0, std::string(c.file).size() - 4);
    EXPECT_EQ(dataFiles(area),
              name.empty() || name.front() == '.' ? std::set<std::string>{} : std::set<std::string>{c.file});
    EXPECT_EQ(events(run), kResultOnly);
    const platform::Surface full = run.shot("full");
    EXPECT_TRUE(cellsShow(full, 380, 165, name, kWhite, kBlue));
    EXPECT_TRUE(caretAt(full, 380 + 8 * static_cast<int>(name.size())));
    EXPECT_TRUE(filled(full, 380 + 8 * static_cast<int>(name.size()), 155, 455, 172, kBlue));
  }
}

TEST(SaveChip, EscAbandonsTheSave) {
  WorkArea area;
  area.writeFile("data/AB.tvk", kOldContents);
  const BinaryRun run = runBinary(area, kOpen + "AB<Esc>");
  ASSERT_EQ(run.exitCode, 3);
  EXPECT_EQ(events(run), kResultOnly);  // no question
  EXPECT_EQ(area.readFile("data/AB.tvk"), kOldContents);
  EXPECT_EQ(dataFiles(area), std::set<std::string>{"AB.tvk"});
  EXPECT_TRUE(sameSurface(run.screen, menuOnRow3()));
}

TEST(SaveChip, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  WorkArea area;
  area.writeFile("data/FULL.tvk", kOldContents);
  // Files stop growing at 400 bytes: the event log fits, the 536-byte data file does not.
  const RunLimits fullDisk{400};
  const std::vector<std::string> chips{"--sim-chips", "93C46,none"};
  const BinaryRun overwrite = runBinary(area, kOpen + "FULL<Enter>a", chips, fullDisk);
  EXPECT_EQ(overwrite.exitCode, 3);
  EXPECT_EQ(events(overwrite), kQuestionThenResult);
  EXPECT_EQ(area.readFile("data/FULL.tvk"), kOldContents);

  const BinaryRun fresh = runBinary(area, kOpen + "NEW<Enter>", chips, fullDisk);
  EXPECT_EQ(fresh.exitCode, 3);
  EXPECT_EQ(events(fresh), kResultOnly);
  EXPECT_EQ(dataFiles(area), std::set<std::string>{"FULL.tvk"});
}

// The result message, looked at while it is shown.
TEST(SaveChip, ResultMessages) {
  struct Case {
    const char* what;
    const char* keys;
    const char* message;
    std::size_t waits;  // the question's tone is one
  };
  const Case cases[] = {
      {"written", "NEW<Enter>", "Soubor byl zapsan!", 1},
      {"declined", "OLD<Enter>n", "Soubor nebyl zapsan!", 2},
      {"abandoned", "OLD<Esc>", "Soubor nebyl zapsan!", 1},
      {"a directory of that name", "DIR<Enter>", "Soubor nebyl zapsan!", 1},
      {"a NUL character in the name", "OLD<#0><#0><Enter>", "Soubor nebyl zapsan!", 1},
      {"an empty name", "<Enter>", "Soubor nebyl zapsan!", 1},
      {"a hidden name", ".OLD<Enter>", "Soubor nebyl zapsan!", 1},
      {"a read-only file", "RO<Enter>a", "Soubor nebyl zapsan!", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimSession session(simOptions(), c.keys);
    session.area().writeFile("data/OLD.tvk", kOldContents);
    std::filesystem::create_directory(session.area().path("data/DIR.tvk"));
    session.area().writeFile("data/RO.tvk", kOldContents);
    std::filesystem::permissions(session.area().path("data/RO.tvk"), std::filesystem::perms::owner_read);
    ScopedCurrentDirectory inArea(session.area().root());
    platform::fillBackground(0, 0, 639, 479);
    ScreenAtDelays screens;
    InteractiveRun interactive(session.adapter());
    saveChipToFile(interactive);

    ASSERT_EQ(screens.snapshots().size(), c.waits);
    const ScreenAtDelays::Snapshot& result = screens.snapshots().back();
    EXPECT_EQ(result.milliseconds, 3000);
    EXPECT_TRUE(boxShown(result.screen, 275));
    EXPECT_TRUE(cellsShow(result.screen, 115, 165, c.message, kYellow, kBlue));
    EXPECT_TRUE(holdsBackground(platform::screen(), 0, 0, 639, 479));
    EXPECT_EQ(platform::screen().color(), kWhite);
    EXPECT_EQ(session.area().readFile("data/OLD.tvk"), kOldContents);
    EXPECT_TRUE(std::filesystem::is_directory(session.area().path("data/DIR.tvk")));
    EXPECT_EQ(session.area().readFile("data/RO.tvk"), kOldContents);
    std::set<std::string> files{"DIR.tvk", "OLD.tvk", "RO.tvk"};
    if (std::string(c.what) == "written") files.insert("NEW.tvk");
    EXPECT_EQ(dataFiles(session.area()), files);
    for (const auto& entry : std::filesystem::directory_iterator(session.area().dataDir()))
      EXPECT_EQ(entry.path().extension(), ".tvk") << entry.path();  // no temporary file left
  }
}
