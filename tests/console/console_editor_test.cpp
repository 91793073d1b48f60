// The console's panel and line editor, driven through the built program.
#include <gtest/gtest.h>

#include "console_session.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace consoletest;
using namespace platform::colour;

namespace {

// The caret under the cell at x on panel line n.
::testing::AssertionResult caretAt(const platform::Surface& s, int x, int n) {
  return filled(s, x, lineTop(n) + 7, x + 5, lineTop(n) + 7, kLightGreen);
}

TEST(ConsoleEditor, OpensAnEmptyPanelWithItsCaret) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Enter>");
  EXPECT_EQ(run.exitCode, 3);
  const platform::Surface& s = run.screen;
  EXPECT_TRUE(filled(s, 50, 321, 405, 325, kBlack));   // shadow below
  EXPECT_TRUE(filled(s, 401, 105, 405, 325, kBlack));  // shadow right
  EXPECT_TRUE(holdsBackground(s, 401, 100, 405, 104));
  EXPECT_TRUE(caretAt(s, 65, 1));
  EXPECT_TRUE(filled(s, 45, 100, 400, 121, kBlue));
  EXPECT_TRUE(filled(s, 71, 122, 400, 320, kBlue));
  EXPECT_TRUE(sameRegion(s, startupScreen(), 406, 0, 639, 479));  // menu and the rest untouched
}

TEST(ConsoleEditor, EmptyLineAndEscAreErrorLines) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Enter><Enter><Esc><Enter><Left>a<Enter>");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(errorBeeps(run.log), 3);
  const platform::Surface& s = run.screen;
  EXPECT_TRUE(lineShows(s, 1, ""));
  EXPECT_TRUE(replyBeside(s, 1, " - error"));
  EXPECT_TRUE(lineShows(s, 2, "\x1b"));  // Esc is drawn as its character, not an exit
  EXPECT_TRUE(replyBeside(s, 2, " - error"));
  EXPECT_TRUE(lineShows(s, 3, std::string("\0KA", 3)));  // an arrow takes two cells
  EXPECT_TRUE(replyBeside(s, 3, " - error"));
  EXPECT_TRUE(caretAt(s, 65, 4));
}

TEST(ConsoleEditor, ThirteenCharactersAndTheFourteenthKeyIsReplaced) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Enter>EWEN<Enter>write 07f.01299<shot full><Enter>");
  const platform::Surface full = run.shot("full");
  EXPECT_TRUE(lineShows(full, 2, "WRITE 07F.012"));
  EXPECT_TRUE(filled(full, 169, lineTop(2), 176, lineTop(2) + 6, kBlue));  // the 14th cell stays empty
  EXPECT_TRUE(caretAt(full, 169, 2));
  EXPECT_TRUE(replyBeside(run.screen, 2, " - na adresu 07F cislo 012"));
  EXPECT_EQ(errorBeeps(run.log), 0);
  EXPECT_EQ(static_cast<unsigned char>(area.readFile("sim/socket1.bin")[0x7F]), 0x12);
}

TEST(ConsoleEditor, BackspaceAtTheStartAndAfterAFullLine) {
  WorkArea area;
  const BinaryRun run =
      runBinary(area, "<Enter><shot open><Bksp><shot start>READ 00000007<shot full><Bksp><shot back>F<Enter>");
  EXPECT_TRUE(sameSurface(run.shot("start"), run.shot("open")));
  EXPECT_TRUE(lineShows(run.shot("full"), 1, "READ 00000007"));
  const platform::Surface back = run.shot("back");
  EXPECT_TRUE(lineShows(back, 1, "READ 0000000"));
  EXPECT_TRUE(filled(back, 161, lineTop(1), 168, lineTop(1) + 6, kBlue));
  EXPECT_TRUE(caretAt(back, 161, 1));
  // "READ 0000000F": eight address characters are too many.
  EXPECT_TRUE(lineShows(run.screen, 1, "READ 0000000F"));
  EXPECT_TRUE(replyBeside(run.screen, 1, " - error"));

  // Backspace in the middle: the character before the caret goes, the line is retyped.
  const BinaryRun fixed = runBinary(area, "<Enter>REAX<Bksp>D 1<Enter>");
  EXPECT_TRUE(lineShows(fixed.screen, 1, "READ 1"));
  EXPECT_TRUE(replyBeside(fixed.screen, 1, " - na adrese 1 je cislo FF"));
}

TEST(ConsoleEditor, ClsOnLineSevenEmptiesThePanel) {
  WorkArea area;
  const BinaryRun run = runBinary(
      area, inConsole({"EWEN", "EWDS", "X", "READ 0", "EWEN", "EWDS"}) + "cls<Enter><shot cleared>READ 1<Enter>");
  EXPECT_EQ(errorBeeps(run.log), 1);  // only the line X
  const platform::Surface cleared = run.shot("cleared");
  EXPECT_TRUE(caretAt(cleared, 65, 1));
  EXPECT_TRUE(filled(cleared, 45, 100, 400, 121, kBlue));
  EXPECT_TRUE(filled(cleared, 71, 122, 400, 320, kBlue));
  EXPECT_TRUE(lineShows(run.screen, 1, "READ 1"));
  EXPECT_TRUE(replyBeside(run.screen, 1, " - na adrese 1 je cislo FF"));
  EXPECT_TRUE(caretAt(run.screen, 65, 2));
  EXPECT_TRUE(filled(run.screen, 71, lineTop(2), 400, 320, kBlue));
}

// Lines "READ 1" .. "READ 14" (hex), one of them an error.
std::vector<std::string> twentyLines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "READ %X", i);
    lines.push_back(i == 7 ? "READ G" : text);
  }
  return lines;
}

std::string typedLines(const std::vector<std::string>& lines) {
  std::string keys;
  for (const std::string& line : lines) keys += line + "<Enter>";
  return keys;
}

TEST(ConsoleEditor, ScrollsAfterLineTwentyWithTheReplies) {
  WorkArea area;
  const std::vector<std::string> lines = twentyLines();
  const BinaryRun run = runBinary(area, "<Enter>" + typedLines(lines) + "<shot scrolled>EWEN<Enter>");
  const platform::Surface scrolled = run.shot("scrolled");
  for (int row = 1; row <= 19; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];  // line row + 1
    EXPECT_TRUE(lineShows(scrolled, row, line)) << row;
    const std::string reply = line == "READ G" ? " - error" : " - na adrese " + line.substr(5) + " je cislo FF";
    EXPECT_TRUE(replyBeside(scrolled, row, reply)) << row;
  }
  EXPECT_TRUE(caretAt(scrolled, 65, 20));
  EXPECT_TRUE(filled(scrolled, 71, 305, 400, 320, kBlue));
  EXPECT_TRUE(filled(scrolled, 45, 313, 400, 320, kBlue));
  // Line 21 is typed on row 20 and scrolls up in its turn.
  EXPECT_TRUE(lineShows(run.screen, 18, lines[19]));
  EXPECT_TRUE(lineShows(run.screen, 19, "EWEN"));
  EXPECT_TRUE(replyBeside(run.screen, 19, " - povolen zapis/mazani "));
  EXPECT_TRUE(caretAt(run.screen, 65, 20));
}

TEST(ConsoleEditor, EndOnLineTwentyScrollsAndCloses) {
  WorkArea area;
  std::vector<std::string> lines = twentyLines();
  lines.back() = "end";
  const BinaryRun run = runBinary(area, "<Enter>" + typedLines(lines));
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(errorBeeps(run.log), 1);  // READ G only: END has no beep
  EXPECT_TRUE(sameSurface(run.screen, startupScreen()));
}

TEST(ConsoleEditor, EndSendsEwdsAndForgetsTheLines) {
  WorkArea area;
  const BinaryRun run = runBinary(area, inConsole({"EWEN", "END"}) + "<shot menu>" + inConsole({"WRITE 1.5"}));
  EXPECT_TRUE(sameSurface(run.shot("menu"), startupScreen()));
  EXPECT_TRUE(replyBeside(run.screen, 1, " - na adresu 1 cislo 5"));
  EXPECT_TRUE(filled(run.screen, 45, lineTop(2), 400, lineTop(2) + 6, kBlue));  // the earlier lines are gone
  EXPECT_TRUE(filled(run.screen, 45, lineTop(3), 400, 320, kBlue));
  EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(128, '\xFF'));  // write-disabled by END
}

}  // namespace
