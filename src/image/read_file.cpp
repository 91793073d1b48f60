#include "image/read_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/memory_image.h"
#include "datafile/work_dir.h"
#include "image/file_chooser.h"
#include "platform/error.h"
#include "platform/graphics.h"
#include "platform/hex_digits.h"
#include "platform/keyboard.h"
#include "platform/quoted_text.h"
#include "platform/speaker.h"
#include "platform/translation.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "screen_common/status_panel.h"
#include "screen_common/viewer.h"

namespace {

using namespace platform::colour;

// The sub-menu's entries, by the y of their text; x is always the same.
constexpr int kEntryX = 95;
constexpr int kViewY = 95, kProgramY = 115, kBlockY = 135;
constexpr int kEntrySpacing = kBlockY - kProgramY;
constexpr int kHighlightX1 = 85, kHighlightX2 = 268;

// A message box of two lines (Czech, translated here), its tone, one key read and the box removed.
void showMessageBox(int boxRight, std::string_view line1, std::string_view line2) {
  platform::drawWindow(80, 80, boxRight, 107);
  platform::beep(800, 300);
  platform::setColor(kYellow);
  platform::outTextXY(85, 85, platform::translated(line1));
  platform::outTextXY(85, 95, platform::translated(line2));
  platform::readKey();
  platform::fillBackground(80, 80, boxRight + 5, 112);
}

// Reads the header of the chosen file and, when both lines are valid and name
// a chip type and a mode the programmer knows, makes them those of chip. A file that cannot be read throws
// platform::Error (the fatal stop).
bool takeSettingsFromHeader(ScreenChip& chip, const std::string& diskName) {
  const std::string path = loadWorkDir() + diskName;
  DataFileInput input;
  if (!input.open(path))
    throw platform::Error("cannot read data file " + platform::quotedText(path) + ": " + input.reason());
  const std::optional<DataFileHeader> header = input.header();
  if (input.failed())
    throw platform::Error("cannot read data file " + platform::quotedText(path) + ": " + input.reason());
  const std::optional<DataFileChip> named = header ? chipOfHeader(*header) : std::nullopt;
  if (!named) return false;
  chip.chipType = named->chipType;
  chip.mode = named->mode;
  return true;
}

std::string blockEntryText(const ScreenChip& chip) {
  return chip.block == 1 ? platform::translated("Blok c.1") : platform::translated("Blok c.2");
}

std::string entryText(const ScreenChip& chip, int y) {
  if (y == kViewY) return platform::translated("Zobrazeni cele pameti");
  if (y == kProgramY) return platform::translated("Programovani pameti");
  return blockEntryText(chip);
}

// The red bar on the entry at y, with what it covers kept in saved.
void drawHighlight(const ScreenChip& chip, int y, platform::SavedRect& saved) {
  saved = platform::getImage(kHighlightX1, y - 4, kHighlightX2, y + 10);
  platform::setFillStyle(platform::FillPattern::Solid, kRed);
  platform::bar(kHighlightX1, y - 4, kHighlightX2, y + 10);
  platform::setColor(kWhite);
  platform::outTextXY(kEntryX, y, entryText(chip, y));
}

void putBackHighlight(int y, const platform::SavedRect& saved) { platform::putImage(kHighlightX1, y - 4, saved); }

// The file in the viewer; the sub-menu and the main menu box come back afterwards.
void viewChosenFile(InteractiveRun& run, const std::string& diskName) {
  constexpr ScreenArea kKeptAreas[] = {{85, 85, 273, 159}, {477, 100, 508, 315}, {508, 100, 615, 315}};
  showImageOverScreen(kKeptAreas, run.image, run.chip, nullptr, diskName);
}

void switchBlock(ScreenChip& chip, platform::SavedRect& saved) {
  putBackHighlight(kBlockY, saved);
  platform::setFillStyle(platform::FillPattern::Solid, kBlue);
  platform::bar(kHighlightX1, kBlockY - 4, kHighlightX2, kBlockY + 10);
  chip.block = chip.block == 2 ? 1 : 2;
  platform::setColor(kYellow);
  platform::outTextXY(kEntryX, kBlockY, blockEntryText(chip));
  drawHighlight(chip, kBlockY, saved);
  repaintStatusPanel(chip);
}

void runSubMenu(InteractiveRun& run, const std::string& diskName) {
  ScreenChip& chip = run.chip;
  platform::drawWindow(85, 85, 268, 154);
  platform::setColor(kYellow);
  for (int y = kViewY; y <= kBlockY; y += kEntrySpacing) platform::outTextXY(kEntryX, y, entryText(chip, y));

  int y = kViewY;
  platform::SavedRect underHighlight;
  drawHighlight(chip, y, underHighlight);
  for (;;) {
    std::uint8_t key = platform::readKey();
    if (key == platform::key::kExtended) key = platform::readKey();
    switch (key) {
      case platform::scan::kDown:
      case platform::scan::kUp:
        putBackHighlight(y, underHighlight);
        if (key == platform::scan::kDown)
          y = y == kBlockY ? kViewY : y + kEntrySpacing;
        else
          y = y == kViewY ? kBlockY : y - kEntrySpacing;
        drawHighlight(chip, y, underHighlight);
        break;
      case platform::key::kEnter:
        if (y == kViewY)
          viewChosenFile(run, diskName);
        else if (y == kProgramY)
          programFromFile(run.adapter, run.image, chip, diskName);
        else
          switchBlock(chip, underHighlight);
        break;
      case platform::key::kEsc: return;
      default: break;
    }
  }
}

}  // namespace

// Each word is converted on its own: up to four hex digits, at most FF with
// 8-bit words. One that fails is not written, so its address keeps what it
// held.
void programFromFile(Microwire& bus, MemoryImage& image, const ScreenChip& screenChip, const std::string& diskName) {
  const ChipInSocket chip = screenChip;
  const std::uint16_t lastAddress = chipGeometry(chip).lastAddress;
  loadImageFromFile(image, diskName);
  issueEwen(bus, chip);
  for (std::uint16_t address = 0; address <= lastAddress; ++address) {
    const std::optional<std::uint16_t> word = hexWordValue(image.entry(address + 1));
    if (word && (chip.mode != Organisation::Words8 || *word <= 0xFF)) issueWrite(bus, chip, address, *word, 0);
  }
  issueEwds(bus, chip);
}

void readFileMenu(InteractiveRun& run) {
  FileList files;
  const std::optional<int> chosen = chooseFile(files);
  if (files[1].empty()) {
    showMessageBox(295, platform::translatable("V pracovnim adresari nebyl"),
                   platform::translatable("nalezen zadny soubor!"));
  } else if (chosen) {
    const std::string diskName = files[*chosen].diskName;
    if (takeSettingsFromHeader(run.chip, diskName)) {
      repaintStatusPanel(run.chip);
      runSubMenu(run, diskName);
    } else {
      showMessageBox(265, platform::translatable("Soubor neni korektni!"),
                     platform::translatable("Proto nebude precten!"));
    }
  }
  platform::fillBackground(85, 85, 273, 159);
  platform::setColor(kWhite);
}
