#include "console/dispatcher.h"

#include <string>

#include "console/command_syntax.h"
#include "console/console_state.h"
#include "console/operands.h"
#include "console/secondary_block.h"
#include "platform/graphics.h"
#include "platform/hex_digits.h"
#include "platform/translation.h"
#include "programmer/instructions.h"
#include "screen_common/viewer.h"

using namespace platform;

namespace {

// A single command whose operands passed their checks; otherwise the line
// stays unhandled and nothing is sent.
bool operandsPassed(ConsoleState& state, ConsoleCommand command, const ChipInSocket& chip) {
  readOperands(state, command, chip);
  return !state.parseError;
}

// The viewer covers most of the screen: the menu box and the panel, each
// with its shadow, are kept around it.
void readAllCommand(ConsoleState& state, InteractiveRun& run) {
  constexpr ScreenArea kKeptAreas[] = {
      {477, 100, 508, 315}, {508, 100, 615, 315}, {45, 100, 195, 325}, {195, 100, 420, 325}};
  showImageOverScreen(kKeptAreas, run.image, run.chip, &run.adapter);
  handleLine(state, translated(" - cteni cele pameti"));
}

}  // namespace

void dispatchLine(InteractiveRun& run, ConsoleState& state) {
  Microwire& bus = run.adapter;
  const ChipInSocket chip = run.chip;
  const ConsoleCommand command = recogniseLine(state);
  switch (command) {
    case ConsoleCommand::ReadAll: readAllCommand(state, run); break;
    case ConsoleCommand::Write:
      if (!operandsPassed(state, command, chip)) break;
      issueWrite(bus, chip, state.addressValue, state.dataValue, 1);
      handleLine(state, translated(" - na adresu ") + state.addressText + translated(" cislo ") + state.dataText);
      break;
    case ConsoleCommand::Ewen:
      issueEwen(bus, chip);
      handleLine(state, translated(" - povolen zapis/mazani "));
      break;
    case ConsoleCommand::Ewds:
      issueEwds(bus, chip);
      handleLine(state, translated(" - zakazan zapis/mazani "));
      break;
    case ConsoleCommand::Eral:
      issueEral(bus, chip);
      handleLine(state, translated(" - smazani cele pameti "));
      break;
    case ConsoleCommand::Wral:
      if (!operandsPassed(state, command, chip)) break;
      issueWral(bus, chip, state.dataValue);
      handleLine(state, translated(" - do cele pameti cislo ") + state.dataText);
      break;
    case ConsoleCommand::Erase:
      if (!operandsPassed(state, command, chip)) break;
      issueErase(bus, chip, state.addressValue);
      handleLine(state, translated(" - smazani adresy ") + state.addressText);
      break;
    case ConsoleCommand::Read:
      if (!operandsPassed(state, command, chip)) break;
      state.resultText = hexDigitText(issueRead(bus, chip, state.addressValue, 1));
      handleLine(state, translated(" - na adrese ") + state.addressText + translated(" je cislo ") + state.resultText);
      break;
    case ConsoleCommand::Copy: copyCommand(run, state); break;
    case ConsoleCommand::CopyAll: copyAllCommand(run, state); break;
    case ConsoleCommand::Define: defineCommand(run, state); break;
    case ConsoleCommand::End:
      forgetSecondary(run);
      state.lineUnhandled = false;
      break;
    case ConsoleCommand::None: break;
  }
}
