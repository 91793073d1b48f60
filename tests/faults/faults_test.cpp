// Faults from outside the program: a working directory that refuses writes,
// an empty socket. The program must say so in its own words and go on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "image/save_chip.h"
#include "platform/graphics.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

// Working directories no file can be created in. /proc refuses even root;
// a directory without write permission only ordinary users.
std::vector<std::string> readOnlyDirectories(const WorkArea& area) {
  std::vector<std::string> dirs{"/proc"};
  if (::geteuid() != 0) {
    std::filesystem::create_directory(area.path("locked"));
    std::filesystem::permissions(area.path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    dirs.push_back(area.path("locked"));
  }
  return dirs;
}

}  // namespace

TEST(Faults, SavingIntoAReadOnlyWorkingDirectoryIsRefusedInWords) {
  WorkArea area;
  for (const std::string& dir : readOnlyDirectories(area)) {
    SCOPED_TRACE(dir);
    SimSession session(simOptions(), "A<Enter>");
    session.area().writeSetpath(dir + "\r\n");
    ScopedCurrentDirectory inArea(session.area().root());
    platform::fillBackground(0, 0, 639, 479);
    ScreenAtDelays screens;
    InteractiveRun interactive(session.adapter());
    saveChipToFile(interactive);
    ASSERT_FALSE(screens.snapshots().empty());
    EXPECT_EQ(screens.snapshots().back().milliseconds, 3000);
    EXPECT_TRUE(cellsShow(screens.snapshots().back().screen, 115, 165, "Soubor nebyl zapsan!", kYellow, kBlue));
    EXPECT_TRUE(holdsBackground(platform::screen(), 0, 0, 639, 479));
    EXPECT_FALSE(std::filesystem::exists(dir + "/A.tvk"));
  }
}

TEST(Faults, SavingIntoAReadOnlyWorkingDirectoryKeepsTheProgramRunning) {
  WorkArea area;
  area.writeSetpath("/proc\r\n");
  const BinaryRun run = runBinary(area, "<Down><Down><Enter>A<Enter><shot back><Up><Up><Up><Enter>");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.logged("delay 3000"));
  const BinaryRun reference = runBinary(area, "<Down><Down>");
  EXPECT_TRUE(sameSurface(run.shot("back"), reference.screen));
}

TEST(Faults, AnEmptySocketReadsAllOnes) {
  WorkArea area;
  // Mode 2 through the settings dialog: row 4, third field.
  const std::string toMode2 = "<Down><Down><Down><Enter><Down><Down><Enter><Esc><Up><Up><Up>";
  const std::string consoleRead = "<Enter>READ 0<Enter>READ 3F<Enter><shot replies>";
  const BinaryRun bytes = runBinary(area, consoleRead, {"--sim-chips", "none,none"});
  EXPECT_TRUE(textAt(bytes.shot("replies"), 168, 115, " - na adrese 0 je cislo FF", kLightRed));
  EXPECT_TRUE(textAt(bytes.shot("replies"), 168, 125, " - na adrese 3F je cislo FF", kLightRed));
  const BinaryRun words = runBinary(area, toMode2 + consoleRead, {"--sim-chips", "none,none"});
  EXPECT_TRUE(textAt(words.shot("replies"), 168, 115, " - na adrese 0 je cislo FFFF", kLightRed));
  EXPECT_TRUE(textAt(words.shot("replies"), 168, 125, " - na adrese 3F je cislo FFFF", kLightRed));
}

TEST(Faults, AChipStuckBusyDuringProgrammingHandsTheProgramBack) {
  WorkArea area;
  std::string words;
  for (int address = 0; address < 64; ++address)
    words += (address && address % 20 == 0 ? "\r\n" : "") + std::string("ABCD");
  area.writeFile("data/wide.tvk", "0001\r\n0002\r\n" + words);
  // Cteni souboru, the only file, Programovani pameti, then out and Konec programu.
  const BinaryRun run = runBinary(area, "<Down><Enter><Enter><Down><Enter><shot done><Esc><Up><Up><Enter>",
                                  {"--sim-fault", "1:stuck-busy"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.logged("shot done"));
  // The writes themselves took; only the ready signal never came.
  const std::string chip = area.readFile("sim/socket1.bin");
  ASSERT_EQ(chip.size(), 128u);
  EXPECT_EQ(static_cast<unsigned char>(chip[10]), 0xAB);
  EXPECT_EQ(static_cast<unsigned char>(chip[11]), 0xCD);
}
