#include "console/console.h"

#include <algorithm>
#include <string>

#include "console/console_state.h"
#include "console/dispatcher.h"
#include "console/operands.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/translation.h"
#include "programmer/instructions.h"

using namespace platform;

namespace {

constexpr int kPanelLeft = 45;
constexpr int kPanelTop = 100;
constexpr int kPanelRight = 400;
constexpr int kPanelBottom = 320;
constexpr int kTextX = 65;
constexpr int kReplyX = 168;
constexpr int kFirstLineY = 115;
constexpr int kLineStep = 10;
constexpr int kCellWidth = 8;
// The longest replies of a 16-bit READ reach past the panel's right edge.
constexpr int kReplyRight = kReplyX + static_cast<int>(kReplyLength) * kCellWidth - 1;
constexpr int kCaretRow = 7;  // the bottom row of a character cell
constexpr int kCaretLength = 5;
constexpr std::uint8_t kEnter = key::kEnter;
constexpr std::uint8_t kBackspace = key::kBackspace;
constexpr int kErrorTone = 800;
constexpr int kErrorToneMs = 100;

void drawCaret(ConsoleState& state, std::uint8_t c) {
  setColor(c);
  line(state.caretX, state.lineY + kCaretRow, state.caretX + kCaretLength, state.lineY + kCaretRow);
  setColor(colour::kWhite);
}
void showCaret(ConsoleState& state) { drawCaret(state, colour::kLightGreen); }
void eraseCaret(ConsoleState& state) { drawCaret(state, colour::kBlue); }

void fillPanel() {
  setFillStyle(FillPattern::Solid, colour::kBlue);
  bar(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
}

// Puts the shadow and the background back right of the panel, where a long
// reply may have reached, so that no piece of it stays behind when the panel
// is cleared or scrolled.
void clearBesidePanel() {
  fillBackground(kPanelRight + 1, kPanelTop, kReplyRight, kPanelBottom + kWindowShadowOffset);
  setFillStyle(FillPattern::Solid, colour::kBlack);
  bar(kPanelRight + 1, kPanelTop + kWindowShadowOffset, kPanelRight + kWindowShadowOffset,
      kPanelBottom + kWindowShadowOffset);
}

void emptyTypedLines(ConsoleState& state) {
  for (std::string& typed : state.typedLines) typed.clear();
}

bool clsTyped(const ConsoleState& state) {
  const auto& line = state.lineBuffer;
  return line[1] == 'C' && line[2] == 'L' && line[3] == 'S' && line[4] == kEnter;
}

// CLS: the line is not executed; an empty panel restarts at line 1. The
// replies stay stored: every line writes its own before anything reads it.
void clearScreen(ConsoleState& state) {
  for (int position = 1; position <= 4; ++position) state.lineBuffer[static_cast<std::size_t>(position)] = 0;
  emptyTypedLines(state);
  fillPanel();
  clearBesidePanel();
  state.lineY = kFirstLineY;
  state.lineNo = 1;
  state.caretX = kTextX;
  state.charIndex = 1;
  showCaret(state);
}

// After line 20 the panel moves up one line; the next line is typed on line 20.
void scrollPanel(ConsoleState& state) {
  state.lineNo = kPanelLines;
  for (std::size_t i = 1; i <= kPanelLines; ++i) {
    state.typedLines[i] = state.typedLines[i + 1];
    state.replyLines[i] = state.replyLines[i + 1];
  }
  fillPanel();
  clearBesidePanel();
  state.typedLines[kPanelLines].clear();
  int y = kFirstLineY;
  for (std::size_t i = 1; i < kPanelLines; ++i, y += kLineStep) {
    setColor(colour::kWhite);
    outTextXY(kTextX, y, state.typedLines[i]);
    setColor(colour::kLightRed);
    outTextXY(kReplyX, y, state.replyLines[i]);
  }
  setColor(colour::kWhite);
  state.lineY = static_cast<std::int16_t>(kFirstLineY + (kPanelLines - 1) * kLineStep);
}

// Stores one key at charIndex: a character is echoed and the caret moves on
// (a key at the last position is only stored, so the next key replaces it);
// Backspace removes the character before the caret.
void storeKey(ConsoleState& state, std::uint8_t key) {
  state.lineBuffer[static_cast<std::size_t>(state.charIndex)] = key;
  if (key != kEnter && key != kBackspace && state.charIndex < kLinePositions) {
    setColor(colour::kWhite);
    outTextXY(state.caretX, state.lineY, std::string(1, static_cast<char>(key)));
    eraseCaret(state);
    state.caretX += kCellWidth;
    ++state.charIndex;
    showCaret(state);
  }
  if (key == kBackspace) {
    state.lineBuffer[static_cast<std::size_t>(state.charIndex)] = 0;
    if (state.charIndex > 1) {
      --state.charIndex;
      eraseCaret(state);
      state.caretX -= kCellWidth;
      setFillStyle(FillPattern::Solid, colour::kBlue);
      bar(state.caretX, state.lineY, state.caretX + kCellWidth - 1, state.lineY + kCellWidth - 1);
      showCaret(state);
    }
  }
}

// Collects keys until the Enter that ends a line; CLS is acted on at once.
void editLine(ConsoleState& state) {
  state.caretX = kTextX;
  state.charIndex = 1;
  showCaret(state);
  do {
    storeKey(state, upCase(readKey()));
    if (clsTyped(state)) clearScreen(state);
  } while (state.lineBuffer[static_cast<std::size_t>(state.charIndex)] != kEnter);
  eraseCaret(state);
}

void keepTypedLine(ConsoleState& state) {
  std::string& typed = state.typedLines[static_cast<std::size_t>(state.lineNo)];
  typed.clear();
  for (int position = 1; position < state.charIndex && typed.size() < kTypedLineLength; ++position)
    typed.push_back(static_cast<char>(state.lineBuffer[static_cast<std::size_t>(position)]));
  state.replyLines[static_cast<std::size_t>(state.lineNo)].clear();
}

// A line no command handled.
void reportError(ConsoleState& state) {
  beep(kErrorTone, kErrorToneMs);
  putReply(state, translated(" - error"));
  state.parseError = true;
}

void leaveConsole(Microwire& bus, ConsoleState& state, const ChipInSocket& chip) {
  issueEwds(bus, chip);
  emptyTypedLines(state);
  // The panel, its shadow and whatever a long reply covered beside them.
  fillBackground(kPanelLeft, kPanelTop, std::max(kPanelRight + 2 * kWindowShadowOffset, kReplyRight),
                 kPanelBottom + kWindowShadowOffset);
  setColor(colour::kWhite);
}

}  // namespace

void putReply(ConsoleState& state, const std::string& text) {
  setColor(colour::kLightRed);
  outTextXY(kReplyX, state.lineY, text);
  state.replyLines[static_cast<std::size_t>(state.lineNo)] = text.substr(0, kReplyLength);
  setColor(colour::kWhite);
}

void handleLine(ConsoleState& state, const std::string& reply) {
  putReply(state, reply);
  state.lineUnhandled = false;
}

void runConsole(InteractiveRun& run, ConsoleState& state) {
  state.lineBuffer.fill(0);
  emptyTypedLines(state);
  drawWindow(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom);
  setColor(colour::kWhite);
  state.lineY = kFirstLineY;
  state.lineNo = 1;
  state.lineUnhandled = true;

  for (;;) {
    editLine(state);
    keepTypedLine(state);
    dispatchLine(run, state);
    if (state.lineUnhandled) reportError(state);
    state.lineUnhandled = true;
    ++state.lineNo;
    state.lineY += kLineStep;
    state.lineBuffer.fill(0);
    if (state.lineNo > kPanelLines) scrollPanel(state);
    if (state.typedLines[static_cast<std::size_t>(state.lineNo - 1)] == "END") break;
  }
  leaveConsole(run.adapter, state, run.chip);
}

void runConsole(InteractiveRun& run) {
  ConsoleState state;
  runConsole(run, state);
}
