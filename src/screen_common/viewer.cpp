#include "screen_common/viewer.h"

#include <vector>

#include "datafile/memory_image.h"
#include "platform/graphics.h"
#include "platform/hex_digits.h"
#include "platform/keyboard.h"
#include "programmer/chip_geometry.h"

using namespace platform;

namespace {

constexpr int kCellPitchX = 55;
constexpr int kCellPitchY = 25;
constexpr std::size_t kLabelLength = 4;

int cellLeft(int column) { return 55 + kCellPitchX * column; }
int cellTop(int pageRow) { return 95 + kCellPitchY * pageRow; }

// The address in four upper-case hex digits, zeros in front.
std::string rowLabel(int address) {
  const std::string digits = hexDigitText(address);
  return std::string(kLabelLength - digits.size(), '0') + digits;
}

void paintRow(const MemoryImage& image, int pageRow, int words, int& entry) {
  for (int column = 0; column < words; ++column, ++entry) {
    bar(cellLeft(column), cellTop(pageRow), cellLeft(column) + 43, cellTop(pageRow) + 20);
    outTextXY(cellLeft(column) + 7, cellTop(pageRow) + 7, image.entry(entry));
  }
}

// The cells of page (1-based) with their texts in the drawing colour (black),
// then the column headers and row labels in white.
void paintPage(const MemoryImage& image, int page, const PageRows& rows) {
  setFillStyle(FillPattern::Solid, colour::kYellow);
  int entry = kWordsPerPage * (page - 1) + 1;
  for (int pageRow = 0; pageRow < rows.fullRows; ++pageRow) paintRow(image, pageRow, kWordsPerRow, entry);
  if (rows.partialWords > 0) paintRow(image, rows.fullRows, rows.partialWords, entry);

  setColor(colour::kWhite);
  for (int column = 0; column < kWordsPerRow; ++column)
    outTextXY(cellLeft(column) + 7, 81, "000" + std::to_string(column));
  const int firstRow = kRowsPerPage * (page - 1);
  const int rowsShown = rows.fullRows + (rows.partialWords > 0 ? 1 : 0);
  for (int pageRow = 0; pageRow < rowsShown; ++pageRow)
    outTextXY(15, cellTop(pageRow) + 7, rowLabel(kWordsPerRow * (firstRow + pageRow)));
  setColor(colour::kBlack);
}

void clearPanel() {
  setFillStyle(FillPattern::Solid, colour::kBlue);
  bar(5, 65, 620, 430);
}

}  // namespace

int pageCount(int wordCount) { return (wordCount + kWordsPerPage - 1) / kWordsPerPage; }

PageRows pageRows(int wordCount, int page) {
  if (page < pageCount(wordCount)) return {kRowsPerPage, 0};
  const int remaining = wordCount - kWordsPerPage * (page - 1);
  return {remaining / kWordsPerRow, remaining % kWordsPerRow};
}

void showImage(MemoryImage& image, const ScreenChip& chip, Microwire* readChipFirst, const std::string& fileName) {
  if (readChipFirst)
    fillImageFromChip(*readChipFirst, image, chip);
  else
    loadImageFromFile(image, fileName);

  drawWindow(5, 65, 620, 430);
  setColor(colour::kBlack);

  const int wordCount = chipGeometry(chip).lastAddress + 1;
  const int pages = pageCount(wordCount);
  int page = 1;
  paintPage(image, page, pageRows(wordCount, page));
  for (;;) {
    // Character and scan code in one: "Q" pages like PgDn, "I" like PgUp.
    std::uint8_t keyCode = readKey();
    if (keyCode == key::kExtended) keyCode = readKey();
    if (keyCode == key::kEsc) break;
    const int step = keyCode == scan::kPgDn ? 1 : keyCode == scan::kPgUp ? -1 : 0;
    if (step == 0 || page + step < 1 || page + step > pages) continue;
    clearPanel();
    page += step;
    paintPage(image, page, pageRows(wordCount, page));
  }
  setColor(colour::kWhite);
}

void showImageOverScreen(std::span<const ScreenArea> keptAreas, MemoryImage& image, const ScreenChip& chip,
                         Microwire* readChipFirst, const std::string& fileName) {
  // From the row below the title bar (whose last row is y 17) down to the
  // status line, so both come back untouched.
  constexpr int kBelowTitleBar = 18;
  constexpr int kAboveStatusLine = 460;
  std::vector<SavedRect> saved;
  for (const ScreenArea& area : keptAreas) saved.push_back(getImage(area.x1, area.y1, area.x2, area.y2));
  fillBackground(0, kBelowTitleBar, kScreenWidth, kAboveStatusLine);
  showImage(image, chip, readChipFirst, fileName);
  fillBackground(0, kBelowTitleBar, kScreenWidth, kAboveStatusLine);
  for (std::size_t i = 0; i < keptAreas.size(); ++i) putImage(keptAreas[i].x1, keptAreas[i].y1, saved[i]);
}
