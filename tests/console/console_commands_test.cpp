// Console commands executed on the simulated chips: the replies beside their
// lines, the error beeps, and what the chips hold afterwards.
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console_session.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace consoletest;
using namespace platform::colour;

namespace {

using LinesAndReplies = std::vector<std::pair<std::string, std::string>>;

// Runs the binary with each line typed in the console, and expects each
// line's reply beside it when the keys run out.
BinaryRun runLinesInConsole(const WorkArea& area, const LinesAndReplies& lines) {
  std::string keys = "<Enter>";
  for (const auto& [line, reply] : lines) keys += line + "<Enter>";
  BinaryRun run = runBinary(area, keys);
  EXPECT_EQ(run.exitCode, 3);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(replyBeside(run.screen, static_cast<int>(i) + 1, lines[i].second)) << lines[i].first;
  return run;
}

TEST(ConsoleCommands, EachInstructionRepliesBesideItsLine) {
  WorkArea area;
  const LinesAndReplies lines = {
      {"READ 0", " - na adrese 0 je cislo FF"},
      {"WRITE 5.1", " - na adresu 5 cislo 1"},  // write-disabled: nothing changes
      {"READ 5", " - na adrese 5 je cislo FF"},
      {"EWEN", " - povolen zapis/mazani "},
      {"WRAL 55", " - do cele pameti cislo 55"},
      {"READ 7F", " - na adrese 7F je cislo 55"},
      {"write 001.0a", " - na adresu 001 cislo 0A"},
      {"READ 1", " - na adrese 1 je cislo A"},
      {"ERASE 1", " - smazani adresy 1"},
      {"READ 1", " - na adrese 1 je cislo FF"},
      {"ERAL", " - smazani cele pameti "},
      {"WRITE 0.77", " - na adresu 0 cislo 77"},
      {"ERASE 80", " - error"},  // beyond the 93C46: word 0 is not erased
      {"WRITE 3,C", " - na adresu 3 cislo C"},
      {"EWDS", " - zakazan zapis/mazani "},
      {"WRITE 4.D", " - na adresu 4 cislo D"},
      {"ERASE 3", " - smazani adresy 3"},
      {"READ ALL ", " - error"},
  };
  const BinaryRun run = runLinesInConsole(area, lines);
  EXPECT_EQ(errorBeeps(run.log), 2);

  std::string expected(128, '\xFF');
  expected[0] = 0x77;
  expected[3] = 0x0C;
  EXPECT_EQ(area.readFile("sim/socket1.bin"), expected);
  EXPECT_EQ(area.readFile("sim/socket2.bin"), std::string(512, '\xFF'));
}

// An extended key typed after the data operand ends it like the Enter: its
// zero is the operand's end of line, and the command runs.
TEST(ConsoleCommands, AnExtendedKeyAfterTheDataOperandEndsIt) {
  WorkArea area;
  const LinesAndReplies lines = {
      {"EWEN", " - povolen zapis/mazani "},
      {"WRAL 7<Up>", " - do cele pameti cislo 7"},
      {"WRITE 1.2<Left>", " - na adresu 1 cislo 2"},
      {"ERASE 5<Left>", " - smazani adresy 5"},
      {"READ 5<Right>", " - na adrese 5 je cislo FF"},
      {"DEFINE 93C66", " - v sekundarnim bloku 93C66"},
      {"COPY 1.2<Left>", " - adresa 1 na adresu 2"},
      {"READ 5<Right>xy", " - error"},  // four places on, the line still goes on
  };
  const BinaryRun run = runLinesInConsole(area, lines);
  EXPECT_EQ(errorBeeps(run.log), 1);

  std::string primary(128, '\x07');
  primary[1] = 0x02;
  primary[5] = '\xFF';
  EXPECT_EQ(area.readFile("sim/socket1.bin"), primary);
  std::string secondary(512, '\xFF');
  secondary[2] = 0x02;
  EXPECT_EQ(area.readFile("sim/socket2.bin"), secondary);
}

TEST(ConsoleCommands, RepliesKeepTheirBlanksAndSixteenBitWords) {
  ConsoleSession session;
  const ConsoleRun run =
      session.run(typed({"READ 0", "EWEN", "WRITE 3F.ABCD", "READ 3F", "WRAL FFFF", "ERAL", "EWDS", "WRITE 40.1"}),
                  ScreenChip{ScreenChipType::k93C46, 1, Organisation::Words16});
  EXPECT_FALSE(run.leftByEnd);
  const char* const replies[] = {" - na adrese 0 je cislo FFFF", " - povolen zapis/mazani ",
                                 " - na adresu 3F cislo ABCD",   " - na adrese 3F je cislo ABCD",
                                 " - do cele pameti cislo FFFF", " - smazani cele pameti ",
                                 " - zakazan zapis/mazani ",     " - error"};
  for (std::size_t n = 1; n <= std::size(replies); ++n) EXPECT_EQ(session.console().replyLines[n], replies[n - 1]) << n;
  EXPECT_TRUE(replyBeside(platform::screen(), 4, " - na adrese 3F je cislo ABCD"));
  EXPECT_EQ(errorBeeps(run.log), 1);
}

TEST(ConsoleCommands, ReadAllRestoresMenuAndPanel) {
  WorkArea area;
  const BinaryRun run =
      runBinary(area, "<Enter>EWEN<Enter>WRITE 0.AB<Enter>READ ALL<shot before><Enter><shot viewer><Esc>");
  ASSERT_EQ(run.exitCode, 3);
  const platform::Surface before = run.shot("before");
  const platform::Surface viewer = run.shot("viewer");
  const platform::Surface& after = run.screen;

  // The viewer shows the chip in the current socket; only the title bar and
  // the status line are left around it.
  EXPECT_TRUE(cellsShow(viewer, 62, 102, "00AB", kBlack, kYellow));
  EXPECT_TRUE(sameRegion(viewer, before, 0, 0, 639, 17));
  EXPECT_TRUE(sameRegion(viewer, before, 0, 461, 639, 479));
  EXPECT_TRUE(holdsBackground(viewer, 0, 18, 4, 460));
  EXPECT_TRUE(holdsBackground(viewer, 626, 18, 639, 460));

  // Afterwards everything is as before but line 3's reply and the caret on line 4.
  EXPECT_TRUE(sameRegion(after, before, 0, 0, 639, 99));
  EXPECT_TRUE(sameRegion(after, before, 0, 326, 639, 479));
  EXPECT_TRUE(sameRegion(after, before, 0, 100, 44, 325));
  EXPECT_TRUE(sameRegion(after, before, 401, 100, 639, 325));  // the shadow and the menu box
  EXPECT_TRUE(sameRegion(after, before, 45, 321, 400, 325));
  EXPECT_TRUE(sameRegion(after, before, 45, 100, 400, lineTop(3) - 1));  // lines 1 and 2 with their replies
  EXPECT_TRUE(lineShows(after, 3, "READ ALL"));
  EXPECT_TRUE(cellsShow(after, 168, lineTop(3), " - cteni cele pameti", kLightRed, kBlue));
  EXPECT_TRUE(filled(after, 65, lineTop(4) + 7, 70, lineTop(4) + 7, kLightGreen));
  EXPECT_TRUE(filled(after, 71, lineTop(4), 400, 320, kBlue));
  EXPECT_EQ(errorBeeps(run.log), 0);
}

// A 16-bit READ with a four-character address has the longest reply, which
// reaches past the panel: clearing the panel and leaving take it away too.
TEST(ConsoleCommands, TheLongestReplyLeavesNothingBehind) {
  ConsoleSession session;
  ConsoleRun run =
      session.run(typed({"READ 00FF", "CLS"}), ScreenChip{ScreenChipType::k93C66, 2, Organisation::Words16});
  EXPECT_EQ(session.console().replyLines[1], " - na adrese 00FF je cislo FFFF");
  const platform::Surface& s = platform::screen();
  EXPECT_TRUE(holdsBackground(s, 401, 100, 447, 104));
  EXPECT_TRUE(filled(s, 401, 105, 405, 325, kBlack));
  EXPECT_TRUE(holdsBackground(s, 406, 100, 447, 325));

  run = session.run(typed({"READ 00FF", "END"}), ScreenChip{ScreenChipType::k93C66, 2, Organisation::Words16});
  EXPECT_TRUE(run.leftByEnd);
  EXPECT_TRUE(holdsBackground(platform::screen(), 0, 0, 639, 479));
}

}  // namespace
