// The console's panel state: the line being typed, the two per-line stores
// that let the panel be redrawn, and the flag a handled line clears.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/operands.h"

constexpr int kPanelLines = 20;
// Entry 21 of both stores is never written: it feeds the last step of a scroll.
constexpr int kStoredLines = kPanelLines + 1;
constexpr std::size_t kTypedLineLength = 13;
constexpr std::size_t kReplyLength = 35;

extern std::int16_t charIndex;  // position in lineBuffer that receives the next key
extern std::int16_t caretX;     // x of the next character cell
extern std::int16_t lineY;      // y of the current line
extern std::int16_t lineNo;     // current panel line, 1..20
// Lines 1..21 (index 0 unused).
extern std::array<std::string, kStoredLines + 1> typedLines;
extern std::array<std::string, kStoredLines + 1> replyLines;
// Set at the start of every line; cleared by the command that handles it.
extern bool lineUnhandled;

// Receives the word READ gives and the chip name DEFINE replies with.
extern std::string resultText;

// Draws text beside the current line in light red and keeps it as the line's reply.
void putReply(const std::string& text);
// The reply of a command that handled its line.
void handleLine(const std::string& reply);
