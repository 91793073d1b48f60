#include "console/dispatcher.h"

#include <string>

#include "console/command_syntax.h"
#include "console/console_state.h"
#include "console/operands.h"
#include "console/secondary_block.h"
#include "image/viewer.h"
#include "platform/graphics.h"
#include "programmer/instructions.h"

using namespace platform;

namespace {

// The viewer's surroundings: everything between the title bar (rows 0..17)
// and the status line stays the main screen's background.
constexpr int kBelowTitleBar = 18;
constexpr int kAboveStatusLine = 460;

// A single command whose operands passed their checks; otherwise the line
// stays unhandled and nothing is sent.
bool operandsPassed(ConsoleCommand command) {
  readOperands(command);
  return !parseError;
}

// The viewer covers most of the screen: the menu box and the panel, each
// with its shadow, are saved around it and put back afterwards.
void readAllCommand() {
  struct Area {
    int x1, y1, x2, y2;
  };
  constexpr Area kKeptAreas[] = {{477, 100, 508, 315}, {508, 100, 615, 315}, {45, 100, 195, 325}, {195, 100, 420, 325}};
  SavedRect saved[std::size(kKeptAreas)];
  for (std::size_t i = 0; i < std::size(kKeptAreas); ++i)
    saved[i] = getImage(kKeptAreas[i].x1, kKeptAreas[i].y1, kKeptAreas[i].x2, kKeptAreas[i].y2);
  fillBackground(0, kBelowTitleBar, kScreenWidth - 1, kAboveStatusLine);
  showImage(true);
  fillBackground(0, kBelowTitleBar, kScreenWidth - 1, kAboveStatusLine);
  for (std::size_t i = 0; i < std::size(kKeptAreas); ++i) putImage(kKeptAreas[i].x1, kKeptAreas[i].y1, saved[i]);
  handleLine(" - cteni cele pameti");
}

}  // namespace

void dispatchLine() {
  const ConsoleCommand command = recogniseLine();
  switch (command) {
    case ConsoleCommand::ReadAll:
      readAllCommand();
      break;
    case ConsoleCommand::Write:
      if (!operandsPassed(command)) break;
      issueWrite(addressValue, dataValue, 1);
      handleLine(" - na adresu " + addressText + " cislo " + dataText);
      break;
    case ConsoleCommand::Ewen:
      issueEwen();
      handleLine(" - povolen zapis/mazani ");
      break;
    case ConsoleCommand::Ewds:
      issueEwds();
      handleLine(" - zakazan zapis/mazani ");
      break;
    case ConsoleCommand::Eral:
      issueEral();
      handleLine(" - smazani cele pameti ");
      break;
    case ConsoleCommand::Wral:
      if (!operandsPassed(command)) break;
      issueWral(dataValue);
      handleLine(" - do cele pameti cislo " + dataText);
      break;
    case ConsoleCommand::Erase:
      if (!operandsPassed(command)) break;
      issueErase(addressValue);
      handleLine(" - smazani adresy " + addressText);
      break;
    case ConsoleCommand::Read:
      if (!operandsPassed(command)) break;
      resultText = issueRead(addressValue, 1, false);
      handleLine(" - na adrese " + addressText + " je cislo " + resultText);
      break;
    case ConsoleCommand::Copy:
      copyCommand();
      break;
    case ConsoleCommand::CopyAll:
      copyAllCommand();
      break;
    case ConsoleCommand::Define:
      defineCommand();
      break;
    case ConsoleCommand::End:
      forgetSecondary();
      lineUnhandled = false;
      break;
    case ConsoleCommand::None:
      break;
  }
}
