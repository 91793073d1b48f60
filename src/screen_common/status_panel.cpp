#include "screen_common/status_panel.h"

#include <array>
#include <string_view>

#include "platform/graphics.h"
#include "platform/translation.h"
#include "programmer/chip_geometry.h"

using namespace platform;

namespace {

constexpr int kTextY = 469;

struct StatusField {
  int eraseLeft, eraseRight;  // erased from y 463 to 480
  int textX;
};

constexpr StatusField kTypeField{20, 152, 20};
constexpr StatusField kBlockField{155, 275, 155};
constexpr StatusField kModeField{275, 500, 275};

constexpr std::array<std::string_view, 2> kBlockTexts = {translatable("v bloku cislo 1."),
                                                         translatable("v bloku cislo 2.")};
constexpr std::array<std::string_view, 2> kModeTexts = {translatable("."), translatable("(hexadecimalni rezim).")};

void paintField(const StatusField& field, std::string_view text) {
  setFillStyle(FillPattern::Solid, colour::kLightGrey);
  bar(field.eraseLeft, 463, field.eraseRight, 480);
  setColor(colour::kBlack);
  outTextXY(field.textX, kTextY, text);
}

}  // namespace

std::string chipTypeText(ScreenChipType chipType) {
  return translated("Pamet typu ") + std::string(chipName(chipType));
}

void paintStatusType(const ScreenChip& chip) { paintField(kTypeField, chipTypeText(chip.chipType)); }
void paintStatusBlock(const ScreenChip& chip) { paintField(kBlockField, translated(kBlockTexts[chip.block - 1])); }
void paintStatusMode(const ScreenChip& chip) {
  paintField(kModeField, translated(kModeTexts[modeNumber(chip.mode) - 1]));
}

void repaintStatusPanel(const ScreenChip& chip) {
  paintStatusType(chip);
  paintStatusBlock(chip);
  paintStatusMode(chip);
  setColor(colour::kWhite);
}
