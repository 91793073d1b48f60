#include "shell/shell.h"

#include "datafile/work_dir.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/port.h"
#include "platform/program_exit.h"
#include "platform/translation.h"
#include "programmer/microwire.h"
#include "screen_common/interactive_run.h"
#include "screen_common/status_panel.h"
#include "shell/main_menu.h"

using namespace platform;

namespace {

constexpr int kMenuLeft = 477;
constexpr int kMenuRight = 610;
constexpr int kMenuTextX = 490;
constexpr int kFirstBarTop = 105;
constexpr int kRowPitch = 20;
constexpr int kBarHeight = 15;

int barTopOfRow(int row) { return kFirstBarTop + kRowPitch * (row - 1); }

// Both sockets' chip selects low, one read-modify-write each; the other six
// lines keep their levels.
void dropChipSelects(ParallelPort& port) {
  for (const SocketLines& socket : kSocketLines)
    port.writeData(static_cast<std::uint8_t>(port.readData() & ~socket.cs));
}

void paintMainScreen() {
  fillBackground(0, 0, kScreenWidth, kScreenHeight);
  setFillStyle(FillPattern::Solid, colour::kLightGrey);
  bar(0, 0, kScreenWidth, 17);
  bar(0, 463, kScreenWidth, kScreenHeight);
  drawWindow(kMenuLeft, 100, kMenuRight, 310);
  setColor(colour::kBlue);
  outTextXY(183, 5, translated("Programovani seriovych pameti 93Cxx"));
  setColor(colour::kYellow);
  for (int row = 1; row <= kMenuRowCount; ++row)
    outTextXY(kMenuTextX, barTopOfRow(row) + 5, translated(kMainMenuRows[static_cast<std::size_t>(row - 1)].text));
}

// The highlight bar: what lies under it is kept so that moving it puts the
// row back as painted (yellow text on blue).
class MenuHighlight {
 public:
  void paint(int row) {
    row_ = row;
    const int top = barTopOfRow(row_);
    saved_ = getImage(kMenuLeft, top, kMenuRight, top + kBarHeight);
    setFillStyle(FillPattern::Solid, colour::kRed);
    bar(kMenuLeft, top, kMenuRight, top + kBarHeight);
    setColor(colour::kWhite);
    outTextXY(kMenuTextX, top + 5, translated(kMainMenuRows[static_cast<std::size_t>(row_ - 1)].text));
  }
  void move(int step) {
    putImage(kMenuLeft, barTopOfRow(row_), saved_);
    paint((row_ - 1 + step + kMenuRowCount) % kMenuRowCount + 1);
  }
  int row() const { return row_; }

 private:
  int row_ = 1;
  SavedRect saved_;
};

}  // namespace

void runProgram(Microwire& adapter) {
  checkWorkDir();
  dropChipSelects(adapter.port());
  if (!openGraphics()) endProgram(exit_code::kUnusable);
  clearDevice();
  paintMainScreen();

  InteractiveRun run(adapter);
  paintStatusBlock(run.chip);
  paintStatusType(run.chip);

  setColor(colour::kWhite);
  MenuHighlight highlight;
  highlight.paint(1);

  for (;;) {
    std::uint8_t scanCode = 0;
    const std::uint8_t keyCode = readKey();
    if (keyCode == key::kExtended) scanCode = readKey();
    if (keyCode == key::kExtended) {
      if (scanCode == scan::kDown) highlight.move(+1);
      if (scanCode == scan::kUp) highlight.move(-1);
      continue;
    }
    if (keyCode != key::kEnter) continue;
    if (highlight.row() == kExitRow) endProgram(exit_code::kOk);
    if (auto* screen = kMainMenuRows[static_cast<std::size_t>(highlight.row() - 1)].screen) screen(run);
  }
}
