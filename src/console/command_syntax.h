// Recognition of a finished console line by fixed character positions, and
// the reading of each command's operands.
#pragma once

#include <cstdint>
#include <optional>

#include "console/console_state.h"
#include "programmer/chip_in_socket.h"
#include "programmer/chip_type.h"

enum class ConsoleCommand { None, ReadAll, Write, Ewen, Ewds, Eral, Wral, Erase, Read, Copy, CopyAll, Define, End };

// The command in lineBuffer (and, for END, typedLines[lineNo]); the rows are
// tested in the dispatcher's order and exclude one another.
ConsoleCommand recogniseLine(const ConsoleState& state);

// Reads, converts and checks (against chip) the operands of a WRITE, WRAL,
// ERASE, READ or COPY line into the operand fields; parseError tells whether they passed.
// A COPY's operands are only converted: it checks them itself.
void readOperands(ConsoleState& state, ConsoleCommand command, const ChipInSocket& chip);

// DEFINE: the screens' chip type named at positions 8..12; nothing when it
// names none of the four.
std::optional<ScreenChipType> definedTypeOfLine(const ConsoleState& state);
