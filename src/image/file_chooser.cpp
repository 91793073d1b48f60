#include "image/file_chooser.h"

#include <string_view>

#include "datafile/work_dir.h"
#include "platform/dir_search.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/translation.h"

namespace {

using namespace platform::colour;

constexpr std::string_view kDataFileExtension = ".tvk";
constexpr int kEntriesPerPage = 20;
constexpr int kEntriesPerColumn = 10;

constexpr int kPanelX1 = 148, kPanelY1 = 150, kPanelX2 = 325, kPanelY2 = 320;
constexpr int kRightIndicatorX = 318, kLeftIndicatorX = 150, kIndicatorY = 310;
constexpr char kRightArrow = 26, kLeftArrow = 27;

constexpr int pageOf(int fileIndex) { return (fileIndex - 1) / kEntriesPerPage; }
constexpr int nameX(int fileIndex) { return 165 + 80 * (((fileIndex - 1) / kEntriesPerColumn) % 2); }
constexpr int nameY(int fileIndex) { return 165 + 15 * ((fileIndex - 1) % kEntriesPerColumn); }

// What the 71 x 15 marker covers: saved before it is painted, put back before it moves.
platform::SavedRect saveUnderMarker(int fileIndex) {
  const int x = nameX(fileIndex), y = nameY(fileIndex);
  return platform::getImage(x - 4, y - 4, x + 66, y + 10);
}
void putBackUnderMarker(int fileIndex, const platform::SavedRect& saved) {
  platform::putImage(nameX(fileIndex) - 4, nameY(fileIndex) - 4, saved);
}

std::string shownName(const std::string& diskName) {
  return diskName.substr(0, diskName.size() - kDataFileExtension.size()).substr(0, kShownNameLength);
}

// One whole key: an extended key's scan code is read too, so that it does not
// reach the chooser's key loop as a letter that moves the marker.
void waitForKey() {
  if (platform::readKey() == platform::key::kExtended) platform::readKey();
}

void showOverflowBox() {
  platform::setFillStyle(platform::FillPattern::Solid, kBlack);
  platform::bar(85, 85, 450, 115);
  platform::setFillStyle(platform::FillPattern::Solid, kBlue);
  platform::bar(80, 80, 445, 107);
  platform::beep(800, 300);
  platform::setColor(kWhite);
  platform::outTextXY(85, 85, platform::translated("V pracovnim adresari je vice jak 100 souboru!"));
  platform::outTextXY(85, 95, platform::translated("Proto bylo precteno prvnich 100."));
  waitForKey();
  platform::fillBackground(80, 80, 450, 115);
}

// Fills files from the working directory, the first 100 in search order.
void collectNames(FileList& files) {
  platform::DirectorySearch search(loadWorkDir(), kDataFileExtension);
  int fileIndex = 1;
  for (; search.found() && fileIndex <= kFileListEntries; search.next(), ++fileIndex)
    files[fileIndex] = FileListEntry{shownName(search.name()), search.name()};
  if (search.found()) showOverflowBox();
}

// The 20 names of the page that holds fileIndex, in yellow.
void writePageNames(const FileList& files, int fileIndex) {
  platform::setColor(kYellow);
  const int first = pageOf(fileIndex) * kEntriesPerPage + 1;
  for (int index = first; index < first + kEntriesPerPage; ++index)
    platform::outTextXY(nameX(index), nameY(index), files[index].name);
}

bool nextPageExists(const FileList& files, int fileIndex) {
  const int nextFirst = kEntriesPerPage * (pageOf(fileIndex) + 1) + 1;
  return nextFirst <= kFileListEntries && !files[nextFirst].empty();
}

// The marker on fileIndex, with what it covers kept in saved, and the two
// page indicators.
void drawFileMarker(const FileList& files, int fileIndex, platform::SavedRect& saved) {
  saved = saveUnderMarker(fileIndex);
  const int x = nameX(fileIndex), y = nameY(fileIndex);
  platform::setFillStyle(platform::FillPattern::Solid, kRed);
  platform::bar(x - 4, y - 4, x + 66, y + 10);
  platform::setColor(kWhite);
  platform::outTextXY(x, y, files[fileIndex].name);

  platform::setFillStyle(platform::FillPattern::Solid, kBlue);
  platform::bar(kRightIndicatorX, kIndicatorY, kRightIndicatorX + 7, kIndicatorY + 7);
  platform::bar(kLeftIndicatorX, kIndicatorY, kLeftIndicatorX + 7, kIndicatorY + 7);
  platform::setColor(kLightGreen);
  if (nextPageExists(files, fileIndex))
    platform::outTextXY(kRightIndicatorX, kIndicatorY, std::string_view(&kRightArrow, 1));
  if (fileIndex > kEntriesPerPage) platform::outTextXY(kLeftIndicatorX, kIndicatorY, std::string_view(&kLeftArrow, 1));
  platform::setColor(kWhite);
}

// The index a key moves the marker to; fileIndex itself when the key does
// not move it. The capital letters with the arrows' scan codes move as well.
int movedIndex(const FileList& files, int fileIndex, std::uint8_t key) {
  switch (key) {
    case platform::scan::kDown:
      return (fileIndex < kFileListEntries && !files[fileIndex + 1].empty()) ? fileIndex + 1 : fileIndex;
    case platform::scan::kUp: return fileIndex > 1 ? fileIndex - 1 : fileIndex;
    case platform::scan::kRight:
      return (fileIndex + kEntriesPerColumn <= kFileListEntries && !files[fileIndex + kEntriesPerColumn].empty())
                 ? fileIndex + kEntriesPerColumn
                 : fileIndex;
    case platform::scan::kLeft: return fileIndex > kEntriesPerColumn ? fileIndex - kEntriesPerColumn : fileIndex;
    default: return fileIndex;
  }
}

}  // namespace

std::optional<int> chooseFile(FileList& files) {
  collectNames(files);

  platform::drawWindow(kPanelX1, kPanelY1, kPanelX2, kPanelY2);
  int fileIndex = 1;
  writePageNames(files, fileIndex);

  platform::SavedRect underMarker;
  drawFileMarker(files, fileIndex, underMarker);
  std::optional<int> chosen;
  if (!files[1].empty()) {
    for (;;) {
      std::uint8_t key = platform::readKey();
      if (key == platform::key::kExtended) key = platform::readKey();
      if (key == platform::key::kEnter) {
        chosen = fileIndex;
        break;
      }
      if (key == platform::key::kEsc) break;
      const int newIndex = movedIndex(files, fileIndex, key);
      if (newIndex == fileIndex) continue;
      putBackUnderMarker(fileIndex, underMarker);
      if (pageOf(newIndex) != pageOf(fileIndex)) {
        platform::setFillStyle(platform::FillPattern::Solid, kBlue);
        platform::bar(kPanelX1, kPanelY1, kPanelX2, kPanelY2);
        writePageNames(files, newIndex);
      }
      fileIndex = newIndex;
      drawFileMarker(files, fileIndex, underMarker);
    }
  }
  platform::fillBackground(kPanelX1, kPanelY1, kPanelX2 + platform::kWindowShadowOffset,
                           kPanelY2 + platform::kWindowShadowOffset);
  return chosen;
}
