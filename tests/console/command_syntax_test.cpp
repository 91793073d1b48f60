// Console lines as the editor stores them, recognised and their operands read.
#include "console/command_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console_state.h"
#include "console/operands.h"
#include "platform/keyboard.h"
#include "programmer/chip_in_socket.h"

namespace {

using namespace std::string_literals;
using Cmd = ConsoleCommand;

// Stores typed keys as the editor does: upper-cased from position 1, an
// extended key as its zero and its scan code, then the Enter.
ConsoleState storedLine(const std::string& keys) {
  ConsoleState state;
  std::size_t position = 1;
  for (const char c : keys) state.lineBuffer[position++] = platform::upCase(static_cast<std::uint8_t>(c));
  state.lineBuffer[position] = 13;
  state.lineNo = 1;
  state.typedLines[1].clear();
  for (std::size_t i = 1; i < position; ++i) state.typedLines[1].push_back(static_cast<char>(state.lineBuffer[i]));
  return state;
}

constexpr bool kError = true;
constexpr bool kPassed = false;

struct LineCase {
  std::string keys;
  int chipType;  // 1..4
  int mode;      // 1..2
  Cmd command;
  bool error = false;  // for commands with operands
  std::uint16_t address = 0;
  std::uint16_t data = 0;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.keys << '"'; }

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, IsRecognisedWithItsOperands) {
  const LineCase& c = GetParam();
  const ChipInSocket chip{*chipTypeOfNumber(c.chipType), 1, *organisationOfNumber(c.mode)};
  ConsoleState state = storedLine(c.keys);
  const Cmd command = recogniseLine(state);
  ASSERT_EQ(command, c.command);
  if (command == Cmd::Write || command == Cmd::Wral || command == Cmd::Erase || command == Cmd::Read ||
      command == Cmd::Copy) {
    state.parseError = false;
    readOperands(state, command, chip);
    EXPECT_EQ(state.parseError, c.error);
    if (!c.error) {
      EXPECT_EQ(state.addressValue, c.address);
      EXPECT_EQ(state.dataValue, c.data);
    }
  }
}

const LineCase kLines[] = {
    // WRITE: separators, case, leading zeros, five-character operands.
    {"WRITE 7F.FF", 1, 1, Cmd::Write, kPassed, 0x7F, 0xFF},
    {"write 7f,ff", 1, 1, Cmd::Write, kPassed, 0x7F, 0xFF},
    {"WRITE 0001.5", 1, 1, Cmd::Write, kPassed, 1, 5},
    {"WRITE 00001.5", 1, 1, Cmd::Write, kError},
    {"WRITE 1.23456", 1, 1, Cmd::Write, kError},
    {"WRITE 123.4", 4, 1, Cmd::Write, kPassed, 0x123, 4},
    // Address limits per chip and mode, word limits per mode.
    {"WRITE 7F.1", 1, 1, Cmd::Write, kPassed, 0x7F, 1},
    {"WRITE 80.1", 1, 1, Cmd::Write, kError},
    {"WRITE 3F.1", 1, 2, Cmd::Write, kPassed, 0x3F, 1},
    {"WRITE 40.1", 1, 2, Cmd::Write, kError},
    {"WRITE 1.100", 1, 1, Cmd::Write, kError},
    {"WRITE 1.100", 1, 2, Cmd::Write, kPassed, 1, 0x100},
    {"WRITE 7F.FFFF", 4, 2, Cmd::Write, kPassed, 0x7F, 0xFFFF},
    {"WRITE 7F.FFFF", 4, 1, Cmd::Write, kError},
    {"WRITE 0FF.456", 4, 2, Cmd::Write, kPassed, 0xFF, 0x456},
    // Missing operands, extra separators and blanks.
    {"WRITE .5", 1, 1, Cmd::Write, kError},
    {"WRITE 5", 1, 1, Cmd::Write, kError},
    {"WRITE 5.", 1, 1, Cmd::Write, kError},
    {"WRITE 1.2.3", 1, 1, Cmd::Write, kError},
    {"WRITE  5.6", 1, 1, Cmd::Write, kError},
    {"WRITE 5.6 ", 1, 1, Cmd::Write, kError},
    {"WRITE", 1, 1, Cmd::None, kError},
    // Extended keys inside a line: a zero and a scan code. The zero ends a
    // data operand; only the address scan looks past it.
    {"WRITE 1\0K.5"s, 1, 1, Cmd::Write, kError},
    {"WRITE \0H"s, 1, 1, Cmd::Write, kError},
    {"WRITE 1.5\0K"s, 1, 1, Cmd::Write, kPassed, 1, 5},
    {"WRITE 1.\0K"s, 1, 1, Cmd::Write, kError},
    {"READ \0H"s, 1, 1, Cmd::Read, kError},
    {"READ 5\0M"s, 1, 1, Cmd::Read, kPassed, 5, 0},
    {"ERASE 5\0K"s, 1, 1, Cmd::Erase, kPassed, 5, 0},
    {"WRAL 7\0H"s, 1, 1, Cmd::Wral, kPassed, 0, 7},
    {"WRAL 7\0HAB"s, 1, 1, Cmd::Wral, kError},  // something four places on
    {"COPY 1.2\0K"s, 1, 1, Cmd::Copy, kPassed, 1, 2},
    {"COPY 1\0K.2"s, 1, 1, Cmd::Copy, kError},
    // READ, ERASE, WRAL.
    {"READ 0", 1, 1, Cmd::Read, kPassed, 0, 0},
    {"READ 1FF", 4, 1, Cmd::Read, kPassed, 0x1FF, 0},
    {"READ 1FF", 4, 2, Cmd::Read, kError},
    {"READ FF", 2, 1, Cmd::Read, kPassed, 0xFF, 0},
    {"READ 100", 3, 1, Cmd::Read, kError},
    {"READ G", 1, 1, Cmd::Read, kError},
    {"READ 12345", 4, 1, Cmd::Read, kError},
    {"READ  5", 1, 1, Cmd::None},
    {"READ", 1, 1, Cmd::None},
    {"ERASE 7F", 1, 1, Cmd::Erase, kPassed, 0x7F, 0},
    {"ERASE 80", 1, 1, Cmd::Erase, kError},
    {"ERASE 100", 1, 2, Cmd::Erase, kError},
    {"WRAL 55", 1, 1, Cmd::Wral, kPassed, 0, 0x55},
    {"WRAL 100", 1, 1, Cmd::Wral, kError},
    {"WRAL FFFF", 1, 2, Cmd::Wral, kPassed, 0, 0xFFFF},
    {"WRAL ", 1, 1, Cmd::None},
    // Commands without operands: exact lines only.
    {"EWEN", 1, 1, Cmd::Ewen},
    {"EWEN ", 1, 1, Cmd::None},
    {"EWDS", 1, 1, Cmd::Ewds},
    {"ERAL", 1, 1, Cmd::Eral},
    {"ERAL 5", 1, 1, Cmd::None},
    {"", 1, 1, Cmd::None},
    // READ ALL versus READ.
    {"READ ALL", 1, 1, Cmd::ReadAll},
    {"read all", 1, 1, Cmd::ReadAll},
    {"READ ALL ", 1, 1, Cmd::Read, kError},
    {"READ ALLX", 1, 1, Cmd::Read, kError},
    // COPY ALL versus COPY; COPY converts without checking the limits.
    {"COPY ALL", 1, 1, Cmd::CopyAll},
    {"COPY ALL ", 1, 1, Cmd::None},
    {"COPY", 1, 1, Cmd::None},
    {"COPY 1FF.1FF", 1, 1, Cmd::Copy, kPassed, 0x1FF, 0x1FF},
    {"COPY 7F,80", 1, 2, Cmd::Copy, kPassed, 0x7F, 0x80},
    {"COPY 00001.5", 1, 1, Cmd::Copy, kError},
    {"COPY 1.", 1, 1, Cmd::Copy, kError},
    {"COPY .1", 1, 1, Cmd::Copy, kError},
    // DEFINE needs its Enter at position 13; END is the whole line.
    {"DEFINE 93C46", 1, 1, Cmd::Define},
    {"DEFINE 93C4", 1, 1, Cmd::None},
    {"DEFINE  93C46", 1, 1, Cmd::None},
    {"END", 1, 1, Cmd::End},
    {"end", 1, 1, Cmd::End},
    {"END ", 1, 1, Cmd::None},
    {"\x1b"s, 1, 1, Cmd::None},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(kLines));

// The batch mode's 93C06, 93C76 and 93C86 are no secondary chip of the screens.
TEST(DefineLine, NamesOneOfTheFourTypesOrNone) {
  const std::pair<std::string, std::optional<ScreenChipType>> names[] = {
      {"DEFINE 93C46", ScreenChipType::k93C46}, {"DEFINE 93C56", ScreenChipType::k93C56},
      {"define 93c57", ScreenChipType::k93C57}, {"DEFINE 93C66", ScreenChipType::k93C66},
      {"DEFINE 93C99", std::nullopt},           {"DEFINE 93C06", std::nullopt},
      {"DEFINE 93C76", std::nullopt},           {"define 93c86", std::nullopt}};
  for (const auto& [keys, type] : names) {
    ConsoleState state = storedLine(keys);
    ASSERT_EQ(recogniseLine(state), Cmd::Define) << keys;
    EXPECT_EQ(definedTypeOfLine(state), type) << keys;
  }
}

TEST(OperandTexts, KeepTheOperandsAsTyped) {
  ConsoleState state = storedLine("write 001.0a");
  readOperands(state, recogniseLine(state), ChipInSocket{});
  EXPECT_FALSE(state.parseError);
  EXPECT_EQ(state.addressText, "001");
  EXPECT_EQ(state.dataText, "0A");
}

// A line of only zeros is no COPY, so the word-size and address checks of
// the chip always apply.
TEST(ConvertOperands, LeavesBothValuesAloneWhenTheFlagIsAlreadySet) {
  ConsoleState state;
  state.addressValue = 7;
  state.dataValue = 9;
  state.parseError = true;
  state.addressText = "1";
  state.dataText = "2";
  convertOperands(state, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8});
  EXPECT_TRUE(state.parseError);
  EXPECT_EQ(state.addressValue, 7);
  EXPECT_EQ(state.dataValue, 9);
}

TEST(ConvertOperands, ChecksWordAndAddressOnALineOfZeros) {
  ConsoleState state;
  struct Case {
    std::string address, data;
    int mode;
    bool error;
  };
  const Case cases[] = {{"007F", "FF", 1, false},   {"0080", "FF", 1, true}, {"0001", "100", 1, true},
                        {"003F", "FFFF", 2, false}, {"0040", "1", 2, true},  {"0001", "0x", 1, true}};
  for (const Case& c : cases) {
    state.parseError = false;
    state.addressText = c.address;
    state.dataText = c.data;
    convertOperands(state, ChipInSocket{ChipType::k93C46, 1, *organisationOfNumber(c.mode)});
    EXPECT_EQ(state.parseError, c.error) << c.address << "." << c.data;
  }
}

TEST(HexOperandValue, PadsAndReadsUpperCaseDigits) {
  ConsoleState state;
  const std::pair<std::string, int> values[] = {{"", 0},          {"1F", 0x1F}, {"001F", 0x1F},
                                                {"FFFF", 0xFFFF}, {"\0"s, 0},   {"A\r"s, 0xA0}};
  for (const auto& [text, value] : values) {
    state.parseError = false;
    EXPECT_EQ(hexOperandValue(state, text), value);
    EXPECT_FALSE(state.parseError);
  }
  for (const std::string text : {"1f", "G", "1 ", "1.2", "12345"}) {
    state.parseError = false;
    hexOperandValue(state, text);
    EXPECT_TRUE(state.parseError) << text;
  }
}

}  // namespace
