// --lang: the built program in Czech without it, in English with --lang en
// from the catalogue the build put beside it, and a clear stop when that
// catalogue is not where the program looks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace platform::colour;

TEST(ScreenLanguage, CzechIsTheDefaultPixelForPixel) {
  WorkArea area;
  const BinaryRun czech = runBinary(area, "<Down><Down><Down><Enter>", {"--lang", "cs"});
  const BinaryRun plain = runBinary(area, "<Down><Down><Down><Enter>");
  EXPECT_EQ(czech.exitCode, 3);
  EXPECT_TRUE(sameSurface(czech.screen, plain.screen));
  EXPECT_TRUE(cellsShow(startupScreen(), 490, 110, "Assembler", kWhite, kRed));
}

TEST(ScreenLanguage, EnglishScreensComeFromTheBuiltCatalogue) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<shot menu><Down><Down><Down><Enter>", {"--lang", "EN"});
  ASSERT_EQ(run.exitCode, 3) << run.err;
  const platform::Surface menu = run.shot("menu");
  EXPECT_TRUE(textAt(menu, 183, 5, "Programming 93Cxx serial memories", kBlue));
  EXPECT_TRUE(cellsShow(menu, 490, 110, "Console", kWhite, kRed));
  EXPECT_TRUE(textAt(menu, 490, 290, "Exit program", kYellow));
  EXPECT_TRUE(textAt(menu, 20, 469, "Chip model 93C46", kBlack));
  EXPECT_TRUE(textAt(menu, 155, 469, "in socket no. 1.", kBlack));
  // The settings dialog's rows, the first one highlighted.
  EXPECT_TRUE(cellsShow(run.screen, 237, 127, "Chip model 93C46", kWhite, kRed));
  EXPECT_TRUE(textAt(run.screen, 237, 147, "Chip in socket 1", kYellow));
  EXPECT_TRUE(textAt(run.screen, 237, 167, "8-bit words", kYellow));
}

TEST(ScreenLanguage, StartUpMessagesSpeakTheLanguageToo) {
  WorkArea area;
  std::filesystem::remove(area.path("setpath.ini"));
  const BinaryRun run = runBinary(area, "", {"--lang", "en"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "setpath.ini is missing!\n");
}

namespace {

// Runs the copy of the program at bin/prog93 in the area headless with an
// empty key script and these options; its exit code, standard output in
// out.txt, standard error in err.txt.
int runCopy(const WorkArea& area, const std::string& options) {
  const std::string command = "cd '" + area.root() + "' && ./bin/prog93 --headless --keys /dev/null --sim-dir sim " +
                              options + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A copy of the program without the locale folder beside it, and none under
// its prefix: one line that says where the catalogue was looked for, exit 2,
// before anything else happens.
TEST(ScreenLanguage, AMissingCatalogueStopsTheProgramBeforeItStarts) {
  WorkArea area;
  std::filesystem::create_directories(area.path("bin"));
  std::filesystem::copy_file(PROG93_BINARY, area.path("bin/prog93"));
  EXPECT_EQ(runCopy(area, "--lang en --log events.log --screenshot s.png"), 2);
  const std::string err = area.readFile("err.txt");
  EXPECT_EQ(err.rfind("prog93: --lang en: the English texts of the screens are not installed (neither ", 0), 0u) << err;
  EXPECT_NE(err.find(area.path("bin/locale/en/LC_MESSAGES/prog93.mo")), std::string::npos) << err;
  EXPECT_NE(err.find(area.path("share/locale/en/LC_MESSAGES/prog93.mo")), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1);
  EXPECT_FALSE(area.exists("events.log"));
  EXPECT_FALSE(area.exists("s.png"));
  // Czech needs no catalogue; English finds one under the prefix, as installed.
  EXPECT_EQ(runCopy(area, "--lang cs"), 3);
  std::filesystem::create_directories(area.path("share/locale/en/LC_MESSAGES"));
  std::filesystem::copy_file(std::string(PROG93_BUILT_LOCALE_DIR) + "/en/LC_MESSAGES/prog93.mo",
                             area.path("share/locale/en/LC_MESSAGES/prog93.mo"));
  EXPECT_EQ(runCopy(area, "--lang en"), 3) << area.readFile("err.txt");
}

// A catalogue beside the program whose translation of a start-up message
// holds terminal escapes: the message reaches the terminal with each control
// byte as its escape, and one whose strings share bytes is refused by name.
TEST(ScreenLanguage, ACataloguesControlBytesReachNoTerminal) {
  WorkArea area;
  std::filesystem::remove(area.path("setpath.ini"));
  std::filesystem::create_directories(area.path("bin/locale/en/LC_MESSAGES"));
  std::filesystem::copy_file(PROG93_BINARY, area.path("bin/prog93"));
  area.writeFile("escapes.po", "msgid \"Chybi soubor setpath.ini!\"\nmsgstr \"\\033]0;title\\007\\033[31mMissing\"\n");
  const std::string catalogue = area.path("bin/locale/en/LC_MESSAGES/prog93.mo");
  ASSERT_EQ(std::system(("msgfmt -o '" + catalogue + "' '" + area.path("escapes.po") + "'").c_str()), 0);
  EXPECT_EQ(runCopy(area, "--lang en"), 1);
  EXPECT_EQ(area.readFile("out.txt"), "\\033]0;title\\a\\033[31mMissing\n");

  // The one translation pointed at the bytes of its identifier (the tables'
  // offsets, words 3 and 4 of the header, fit in their low bytes here).
  std::string shared = area.readFile("bin/locale/en/LC_MESSAGES/prog93.mo");
  shared.replace(static_cast<std::size_t>(static_cast<std::uint8_t>(shared[16])), 8,
                 shared.substr(static_cast<std::size_t>(static_cast<std::uint8_t>(shared[12])), 8));
  area.writeFile("bin/locale/en/LC_MESSAGES/prog93.mo", shared);
  EXPECT_EQ(runCopy(area, "--lang en"), 2);
  EXPECT_EQ(area.readFile("err.txt"),
            "prog93: cannot read message catalogue " + catalogue + ": two strings share bytes\n");
}
