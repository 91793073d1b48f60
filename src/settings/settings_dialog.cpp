#include "settings/settings_dialog.h"

#include <array>
#include <string>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/translation.h"
#include "programmer/chip_geometry.h"
#include "screen_common/status_panel.h"

using namespace platform;

namespace {

constexpr int kPanelLeft = 227;
constexpr int kPanelRight = 395;
constexpr int kTextX = 237;
constexpr int kFirstBarTop = 123;
constexpr int kRowPitch = 20;
constexpr int kBarHeight = 15;
constexpr int kTextOffset = 4;  // text top below the bar top

constexpr std::array<std::string_view, 2> kBlockTexts = {translatable("Pamet v bloku c.1"),
                                                         translatable("Pamet v bloku c.2")};
constexpr std::array<std::string_view, kModeCount> kModeTexts = {translatable("Rezim 1"), translatable("Rezim 2")};

std::string typeText(const ScreenChip& chip) { return chipTypeText(chip.chipType); }
std::string blockText(const ScreenChip& chip) { return translated(kBlockTexts[chip.block - 1u]); }
std::string modeText(const ScreenChip& chip) { return translated(kModeTexts[modeNumber(chip.mode) - 1u]); }

// Enter steps a field through its values and after the last back to the first.
void stepType(ScreenChip& chip) { chip.chipType = chip.chipType.next(); }
void stepBlock(ScreenChip& chip) { chip.block = chip.block == 1 ? 2 : 1; }
void stepMode(ScreenChip& chip) {
  chip.mode = chip.mode == Organisation::Words8 ? Organisation::Words16 : Organisation::Words8;
}

// One row per field of the chip.
struct SettingsRow {
  void (*step)(ScreenChip& chip);
  std::string (*text)(const ScreenChip& chip);
  void (*paintStatus)(const ScreenChip& chip);
};

constexpr std::array<SettingsRow, 3> kRows = {{
    {stepType, typeText, paintStatusType},
    {stepBlock, blockText, paintStatusBlock},
    {stepMode, modeText, paintStatusMode},
}};

std::string rowText(const ScreenChip& chip, std::size_t row) { return kRows[row].text(chip); }

int barTop(std::size_t row) { return kFirstBarTop + kRowPitch * static_cast<int>(row); }

void drawRowText(const ScreenChip& chip, std::size_t row, std::uint8_t c) {
  setColor(c);
  outTextXY(kTextX, barTop(row) + kTextOffset, rowText(chip, row));
}

// Saves what lies under the row's bar, then paints the bar over it.
SavedRect paintBar(std::size_t row) {
  const int top = barTop(row);
  SavedRect under = getImage(kPanelLeft, top, kPanelRight, top + kBarHeight);
  setFillStyle(FillPattern::Solid, colour::kRed);
  bar(kPanelLeft, top, kPanelRight, top + kBarHeight);
  return under;
}

}  // namespace

void settingsDialog(InteractiveRun& run) {
  ScreenChip& chip = run.chip;
  drawWindow(kPanelLeft, 117, kPanelRight, 186);

  std::size_t row = 0;
  drawRowText(chip, 0, colour::kYellow);
  paintStatusType(chip);
  drawRowText(chip, 1, colour::kYellow);
  paintStatusBlock(chip);
  drawRowText(chip, 2, colour::kYellow);
  SavedRect underBar = paintBar(row);
  drawRowText(chip, row, colour::kWhite);

  for (;;) {
    std::uint8_t scanCode = 0;
    const std::uint8_t keyCode = readKey();
    if (keyCode == key::kExtended) scanCode = readKey();
    if (keyCode == key::kExtended && (scanCode == scan::kUp || scanCode == scan::kDown)) {
      putImage(kPanelLeft, barTop(row), underBar);
      row = (row + (scanCode == scan::kDown ? 1 : kRows.size() - 1)) % kRows.size();
      underBar = paintBar(row);
    } else if (keyCode == key::kEnter) {
      putImage(kPanelLeft, barTop(row), underBar);
      setFillStyle(FillPattern::Solid, colour::kBlue);
      bar(kPanelLeft, barTop(row), kPanelRight, barTop(row) + kBarHeight);
      kRows[row].step(chip);
      drawRowText(chip, row, colour::kYellow);
      kRows[row].paintStatus(chip);
      underBar = paintBar(row);
    } else if (keyCode == key::kEsc) {
      break;
    } else {
      continue;
    }
    drawRowText(chip, row, colour::kWhite);
  }

  fillBackground(kPanelLeft, 100, 400, 196);
  setColor(colour::kWhite);
}
