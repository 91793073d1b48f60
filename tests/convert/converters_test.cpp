// The four number converter screens, driven from the main menu of the built
// program.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "ports/sim/adapter.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

enum Screen { kDecToBin, kBinToDec, kHexToDec, kDecToHex };

struct Layout {
  const char* name;
  int menuRow;
  const char* title;
  const char* inputLabel;
  const char* outputLabel;
  int panelRight;
  int inputLeft, inputRight;    // y 152..164
  int outputLeft, outputRight;  // y 182..194
  int firstCell;
  int errorX;
};

const Layout kLayouts[] = {
    {"DecToBin", 5, "Prevod dekadickeho cisla na binarni.", "Dekadicke cislo", "je binarni", 378, 210, 264, 210, 352,
     215, 265},
    {"BinToDec", 6, "Prevod binarniho cisla na dekadicke.", "Binarni cislo", "je dekadicky", 378, 196, 338, 196, 250,
     205, 205},
    {"HexToDec", 8, "Prevod hexadec. cisla na dekadicke.", "Hex. cislo", "je dekadicky", 378, 194, 267, 194, 284, 205,
     220},
    {"DecToHex", 7, "Prevod dekadickeho cisla na hexadecimalni.", "Dekadicke cislo", "je hexadecimalni", 433, 230, 298,
     230, 298, 235, 245},
};

std::string menuKeys(int row) {
  std::string keys;
  for (int step = 1; step < row; ++step) keys += "<Down>";
  return keys;
}

std::string openKeys(const Layout& layout) { return menuKeys(layout.menuRow) + "<Enter>"; }

// The main screen with the converter's menu row highlighted.
const platform::Surface& menuScreen(int row) {
  static std::map<int, platform::Surface> screens;
  if (!screens.contains(row)) {
    WorkArea area;
    screens[row] = runBinary(area, menuKeys(row)).screen;
  }
  return screens[row];
}

// The whole screen as it should look with the converter open, input typed
// and output (result or "Error") written at outputX.
platform::Surface expectedScreen(const Layout& layout, std::string_view input, int outputX, std::string_view output) {
  platform::Surface s = menuScreen(layout.menuRow);
  s.setFillStyle(platform::FillPattern::Solid, kBlack);
  s.bar(75, 105, layout.panelRight + 5, 220);
  s.setFillStyle(platform::FillPattern::Solid, kBlue);
  s.bar(70, 100, layout.panelRight, 215);
  s.setColor(kYellow);
  s.outTextXY(85, 115, layout.title);
  s.outTextXY(85, 155, layout.inputLabel);
  s.outTextXY(85, 185, layout.outputLabel);
  s.setFillStyle(platform::FillPattern::Solid, kLightGrey);
  s.bar(layout.inputLeft, 152, layout.inputRight, 164);
  s.bar(layout.outputLeft, 182, layout.outputRight, 194);
  s.setColor(kBlack);
  s.outTextXY(layout.firstCell, 155, input);
  s.outTextXY(outputX, 185, output);
  const int caretX = layout.firstCell + 8 * static_cast<int>(input.size());
  s.setColor(kBlue);
  s.line(caretX, 163, caretX + 5, 163);
  return s;
}

std::vector<std::string> beepLog(int beeps) {
  std::vector<std::string> log;
  for (int i = 0; i < beeps; ++i) log.insert(log.end(), {"sound 1000", "delay 50", "nosound"});
  log.insert(log.end(), {"end-of-keys", "exit 3"});
  return log;
}

TEST(ConverterScreen, OpensWithEmptyFieldsAndTheCaretOnTheFirstCell) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    WorkArea area;
    const BinaryRun run = runBinary(area, openKeys(layout));
    EXPECT_TRUE(textAt(run.screen, 85, 115, layout.title, kYellow));
    EXPECT_TRUE(textAt(run.screen, 85, 155, layout.inputLabel, kYellow));
    EXPECT_TRUE(textAt(run.screen, 85, 185, layout.outputLabel, kYellow));
    EXPECT_TRUE(filled(run.screen, layout.panelRight + 1, 105, layout.panelRight + 5, 220, kBlack));
    EXPECT_TRUE(holdsBackground(run.screen, layout.panelRight + 1, 100, layout.panelRight + 5, 104));
    EXPECT_TRUE(sameSurface(run.screen, expectedScreen(layout, "", 0, "")));
    EXPECT_EQ(run.log, beepLog(0));
  }
}

struct Case {
  Screen screen;
  const char* keys;    // typed after the screen opens
  const char* input;   // what the input field then shows
  const char* output;  // what the output field then shows
  int beeps = 1;       // Enters that ended an input
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << kLayouts[c.screen].name << " keys \"" << c.keys << "\"";
}

class ConverterKeys : public ::testing::TestWithParam<Case> {};

TEST_P(ConverterKeys, OutputFieldShowsTheConversion) {
  const Case& c = GetParam();
  const Layout& layout = kLayouts[c.screen];
  WorkArea area;
  const BinaryRun run = runBinary(area, openKeys(layout) + c.keys);
  const std::string_view output = c.output;
  const int outputX = output == "Error" ? layout.errorX : layout.firstCell;
  EXPECT_TRUE(cellsShow(run.screen, outputX, 185, output, kBlack, kLightGrey));
  EXPECT_TRUE(sameSurface(run.screen, expectedScreen(layout, c.input, outputX, output)));
  EXPECT_EQ(run.log, beepLog(c.beeps));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterKeys,
    ::testing::Values(
        Case{kDecToBin, "0<Enter>", "0", "0"}, Case{kDecToBin, "00000<Enter>", "00000", "0"},
        Case{kDecToBin, "1000<Enter>", "1000", "1111101000"},
        Case{kDecToBin, "99999<Enter>", "99999", "11000011010011111"},
        Case{kDecToBin, "123456<Enter>", "12345", "11000000111001"},
        Case{kDecToBin, "a Z.-7<F1><Up><Enter>", "7", "111"}, Case{kDecToBin, "<Bksp>12<Bksp>3<Enter>", "13", "1101"},
        Case{kDecToBin, "12<Esc>3<Enter>", "123", "1111011"}, Case{kDecToBin, "<Enter>", "", "Error"},
        Case{kDecToBin, "<Esc>", "", "Error"}, Case{kDecToBin, "5<Enter>x<Bksp>7<Up>", "5", "101"},
        Case{kDecToBin, "99999<Enter><Enter>2<Enter>", "2", "10", 2},

        Case{kBinToDec, "0<Enter>", "0", "0"}, Case{kBinToDec, "0001<Enter>", "0001", "1"},
        Case{kBinToDec, "1010<Enter>", "1010", "10"},
        Case{kBinToDec, "11111111111111111<Enter>", "1111111111111111", "65535"},
        Case{kBinToDec, "23456789b1x 0<Enter>", "10", "2"}, Case{kBinToDec, "11<Bksp>0<Enter>", "10", "2"},
        Case{kBinToDec, "<Enter>", "", "Error"}, Case{kBinToDec, "<Esc>", "", "Error"},
        Case{kBinToDec, "1111111111111111<Enter><Enter>1<Enter>", "1", "1", 2},

        Case{kHexToDec, "0<Enter>", "0", "0"}, Case{kHexToDec, "F<Enter>", "F", "15"},
        Case{kHexToDec, "10<Enter>", "10", "16"}, Case{kHexToDec, "ff<Enter>", "FF", "255"},
        Case{kHexToDec, "00FF<Enter>", "00FF", "255"}, Case{kHexToDec, "FFFFFFF<Enter>", "FFFFFFF", "268435455"},
        Case{kHexToDec, "12345678<Enter>", "1234567", "19088743"}, Case{kHexToDec, "Gz !,1<Enter>", "1", "1"},
        Case{kHexToDec, "<F7><F8><F9><F10><Enter>", "ABCD", "43981"}, Case{kHexToDec, "1F<Bksp>A<Enter>", "1A", "26"},
        Case{kHexToDec, "<Enter>", "", "Error"}, Case{kHexToDec, "<Esc>", "", "Error"},
        Case{kHexToDec, "FFFFFFF<Enter><Enter>a<Enter>", "A", "10", 2},

        Case{kDecToHex, "0<Enter>", "0", "0"}, Case{kDecToHex, "0000000<Enter>", "0000000", "0"},
        Case{kDecToHex, "10<Enter>", "10", "A"}, Case{kDecToHex, "255<Enter>", "255", "FF"},
        Case{kDecToHex, "9999999<Enter>", "9999999", "98967F"},
        Case{kDecToHex, "123456789<Enter>", "1234567", "12D687"}, Case{kDecToHex, "aAF<F7>9<Enter>", "9", "9"},
        Case{kDecToHex, "12<Bksp>6<Enter>", "16", "10"}, Case{kDecToHex, "<Enter>", "", "Error"},
        Case{kDecToHex, "<Esc>", "", "Error"}, Case{kDecToHex, "4096<Enter><Enter>10<Enter>", "10", "A", 2}));

// Leaving after a result, and with two Esc from an empty field.
class ConverterLeaving : public ::testing::TestWithParam<Screen> {};

TEST_P(ConverterLeaving, RestoresTheMainScreenAndDrawsInWhite) {
  const Layout& layout = kLayouts[GetParam()];
  for (const char* keys : {"1<Enter><Esc>", "<Esc><Esc>", "1<Enter><Enter><Esc><Esc>"}) {
    SCOPED_TRACE(keys);
    WorkArea area;
    sim::Adapter port;
    const InProcessRun run = runInProcess(area, openKeys(layout) + keys, port);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(sameSurface(platform::screen(), menuScreen(layout.menuRow)));
    EXPECT_EQ(platform::screen().color(), kWhite);
  }
}

INSTANTIATE_TEST_SUITE_P(All, ConverterLeaving, ::testing::Values(kDecToBin, kBinToDec, kHexToDec, kDecToHex),
                         [](const ::testing::TestParamInfo<Screen>& test) { return kLayouts[test.param].name; });

}  // namespace
