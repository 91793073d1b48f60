#include "console/operands.h"

#include "platform/hex_digits.h"
#include "programmer/chip_geometry.h"

namespace {

constexpr std::size_t kOperandLength = 4;
constexpr std::uint8_t kEnter = 13;

// The character at a line position; nothing after the last position is ever
// part of the line, so it reads as an empty position.
std::uint8_t charAt(const ConsoleState& state, int position) {
  if (position < 1 || position > kLinePositions) return 0;
  return state.lineBuffer[static_cast<std::size_t>(position)];
}

bool isEndOfLine(std::uint8_t c) { return c == kEnter || c == 0; }
bool isSeparator(std::uint8_t c) { return c == '.' || c == ','; }

// True when the address that stopped at position `end` (an end of line) is
// followed by more of the line: a zero character left by an extended key
// inside the line does not end the line quietly there. The data operand ends
// at its first end of line, whatever follows.
bool lineGoesOnAfter(const ConsoleState& state, int end) {
  return isEndOfLine(charAt(state, end)) && end + 1 <= kLinePositions && !isEndOfLine(charAt(state, end + 1));
}

}  // namespace

void scanAddressOperand(ConsoleState& state, int start) {
  state.parseError = false;
  state.addressText.clear();
  state.parsePos = static_cast<std::int16_t>(start);
  if (isSeparator(charAt(state, state.parsePos))) {
    state.parseError = true;  // the address is missing
  } else {
    std::size_t scanned = 0;
    while (!isEndOfLine(charAt(state, state.parsePos)) && !isSeparator(charAt(state, state.parsePos))) {
      if (state.addressText.size() < kOperandLength)
        state.addressText.push_back(static_cast<char>(charAt(state, state.parsePos)));
      ++scanned;
      ++state.parsePos;
    }
    if (scanned > kOperandLength) state.parseError = true;
  }
  if (lineGoesOnAfter(state, state.parsePos)) state.parseError = true;
}

void scanDataOperand(ConsoleState& state) {
  state.dataText.clear();
  if (state.parseError) return;
  const int fifthPosition = state.parsePos + static_cast<int>(kOperandLength);
  if (fifthPosition <= kLinePositions && !isEndOfLine(charAt(state, fifthPosition))) {
    state.parseError = true;
    return;
  }
  // Separators and blanks are kept: they fail the conversion.
  while (!isEndOfLine(charAt(state, state.parsePos))) {
    state.dataText.push_back(static_cast<char>(charAt(state, state.parsePos)));
    ++state.parsePos;
  }
  if (state.dataText.empty()) state.parseError = true;
}

std::uint16_t hexOperandValue(ConsoleState& state, const std::string& text) {
  const std::optional<std::uint16_t> value = hexWordValue(text);
  if (!value) state.parseError = true;
  return value.value_or(0);
}

void checkAddress(ConsoleState& state, const ChipInSocket& chip) {
  if (state.addressValue > chipGeometry(chip).lastAddress) state.parseError = true;
}

void convertOperands(ConsoleState& state, const ChipInSocket& chip) {
  if (!state.parseError) {
    const std::uint16_t address = hexOperandValue(state, state.addressText);
    if (!state.parseError) state.addressValue = address;
    const std::uint16_t data = hexOperandValue(state, state.dataText);
    if (!state.parseError) state.dataValue = data;
  }
  // A COPY checks its two addresses itself, against two different chips.
  const bool copyLine =
      charAt(state, 1) == 'C' && charAt(state, 2) == 'O' && charAt(state, 3) == 'P' && charAt(state, 4) == 'Y';
  if (!copyLine) {
    if (chip.mode == Organisation::Words8 && state.dataValue > 255) state.parseError = true;
    checkAddress(state, chip);
  }
}
