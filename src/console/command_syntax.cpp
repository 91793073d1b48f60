#include "console/command_syntax.h"

#include <string_view>

#include "console/console_state.h"
#include "console/operands.h"
#include "programmer/chip_geometry.h"

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr int kDefineNameStart = 8;
constexpr int kDefineNameLength = 5;

std::uint8_t charAt(const ConsoleState& state, int position) {
  return state.lineBuffer[static_cast<std::size_t>(position)];
}

// True when the positions from `first` on hold exactly `text`.
bool positionsHold(const ConsoleState& state, int first, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (charAt(state, first + static_cast<int>(i)) != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

bool startsOperand(const ConsoleState& state, int position) {
  return charAt(state, position) != ' ' && charAt(state, position) != kEnter;
}

bool isReadAll(const ConsoleState& state) { return positionsHold(state, 1, "READ ALL") && charAt(state, 9) == kEnter; }
bool isWrite(const ConsoleState& state) { return positionsHold(state, 1, "WRITE "); }
bool isBare(const ConsoleState& state, std::string_view word) {
  return positionsHold(state, 1, word) && charAt(state, 5) == kEnter;
}
bool isWral(const ConsoleState& state) { return positionsHold(state, 1, "WRAL ") && startsOperand(state, 6); }
bool isErase(const ConsoleState& state) { return positionsHold(state, 1, "ERASE ") && startsOperand(state, 7); }
bool isRead(const ConsoleState& state) {
  return positionsHold(state, 1, "READ ") && startsOperand(state, 6) && !isReadAll(state);
}
bool isCopy(const ConsoleState& state) { return positionsHold(state, 1, "COPY ") && !positionsHold(state, 6, "ALL"); }
bool isCopyAll(const ConsoleState& state) { return positionsHold(state, 1, "COPY ALL") && charAt(state, 9) == kEnter; }
bool isDefine(const ConsoleState& state) { return positionsHold(state, 1, "DEFINE ") && charAt(state, 13) == kEnter; }
bool isEnd(const ConsoleState& state) { return state.typedLines[static_cast<std::size_t>(state.lineNo)] == "END"; }

// Clears parseError and reads the one operand at start into dataText.
void scanSingleOperand(ConsoleState& state, int start) {
  state.parseError = false;
  state.parsePos = static_cast<std::int16_t>(start);
  scanDataOperand(state);
}

// WRITE and COPY: an address, a separator, a second operand.
void readOperandPair(ConsoleState& state, int start, const ChipInSocket& chip) {
  scanAddressOperand(state, start);
  ++state.parsePos;  // over the separator
  scanDataOperand(state);
  convertOperands(state, chip);
}

// WRAL: one data word, checked with address 0.
void readWordOperand(ConsoleState& state, int start, const ChipInSocket& chip) {
  scanSingleOperand(state, start);
  state.addressText = "0000";
  convertOperands(state, chip);
}

// READ and ERASE: the one operand is an address.
void readAddressOperand(ConsoleState& state, int start, const ChipInSocket& chip) {
  scanSingleOperand(state, start);
  state.addressText = state.dataText;
  state.dataText = "0";
  convertOperands(state, chip);
}

}  // namespace

ConsoleCommand recogniseLine(const ConsoleState& state) {
  if (isReadAll(state)) return ConsoleCommand::ReadAll;
  if (isWrite(state)) return ConsoleCommand::Write;
  if (isBare(state, "EWEN")) return ConsoleCommand::Ewen;
  if (isBare(state, "EWDS")) return ConsoleCommand::Ewds;
  if (isBare(state, "ERAL")) return ConsoleCommand::Eral;
  if (isWral(state)) return ConsoleCommand::Wral;
  if (isErase(state)) return ConsoleCommand::Erase;
  if (isRead(state)) return ConsoleCommand::Read;
  if (isCopy(state)) return ConsoleCommand::Copy;
  if (isCopyAll(state)) return ConsoleCommand::CopyAll;
  if (isDefine(state)) return ConsoleCommand::Define;
  if (isEnd(state)) return ConsoleCommand::End;
  return ConsoleCommand::None;
}

void readOperands(ConsoleState& state, ConsoleCommand command, const ChipInSocket& chip) {
  switch (command) {
    case ConsoleCommand::Write: readOperandPair(state, 7, chip); break;
    case ConsoleCommand::Wral: readWordOperand(state, 6, chip); break;
    case ConsoleCommand::Erase: readAddressOperand(state, 7, chip); break;
    case ConsoleCommand::Read: readAddressOperand(state, 6, chip); break;
    case ConsoleCommand::Copy: readOperandPair(state, 6, chip); break;
    default: break;
  }
}

std::optional<ScreenChipType> definedTypeOfLine(const ConsoleState& state) {
  std::string name;
  for (int position = kDefineNameStart; position < kDefineNameStart + kDefineNameLength; ++position)
    name.push_back(static_cast<char>(charAt(state, position)));
  const std::optional<ChipType> chipType = chipTypeOfName(name);
  return chipType ? ScreenChipType::of(*chipType) : std::nullopt;
}
