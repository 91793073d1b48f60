#include "image/save_chip.h"

#include <optional>
#include <string>

#include "datafile/memory_image.h"
#include "datafile/work_dir.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/hex_digits.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text.h"
#include "platform/translation.h"
#include "programmer/instructions.h"

using namespace platform;

namespace {

constexpr int kFirstCaretX = 380;
constexpr int kLastCaretX = 444;  // after the eighth character
constexpr int kCellWidth = 8;
constexpr int kTextY = 165;
constexpr int kCaretY = 173;
constexpr std::string_view kExtension = ".tvk";
constexpr int kResultMillis = 3000;

// The area of every box of this screen, with its shadow.
void clearBoxArea() { fillBackground(110, 155, 460, 185); }

// A box from (110,155) to (right,180), shadow first.
void drawBox(int right) { drawWindow(110, 155, right, 180); }

void drawCaret(int x, std::uint8_t c) {
  setColor(c);
  line(x, kCaretY, x + kCellWidth - 1, kCaretY);
}

// Reads the name of at most 8 characters; false when it was left with Esc.
// An extended key enters the character of its scan code.
bool enterName(std::string& name) {
  drawBox(455);
  setColor(colour::kYellow);
  outTextXY(115, kTextY, translated("Zapis obsahu pameti do souboru : "));
  int x = kFirstCaretX;
  drawCaret(x, colour::kLightGreen);
  for (;;) {
    std::uint8_t keyCode = readKey();
    if (keyCode == key::kExtended) keyCode = readKey();
    if (keyCode == key::kEnter) return true;
    if (keyCode == key::kEsc) return false;
    if (keyCode == key::kBackspace) {
      if (x == kFirstCaretX) continue;
      drawCaret(x, colour::kBlue);
      x -= kCellWidth;
      setFillStyle(FillPattern::Solid, colour::kBlue);
      bar(x, 155, x + kCellWidth, 180);
      drawCaret(x, colour::kLightGreen);
      name.pop_back();
    } else if (x < kLastCaretX) {
      drawCaret(x, colour::kBlue);
      x += kCellWidth;
      const char typed = static_cast<char>(keyCode);
      setColor(colour::kWhite);
      outTextXY(x - kCellWidth, kTextY, std::string_view(&typed, 1));
      drawCaret(x, colour::kLightGreen);
      name += typed;
    }
  }
}

// A data file's name as the screens may create it: one that the chooser
// lists. An empty name or one beginning with "." would be a hidden file.
bool listableName(const std::string& name) { return !name.empty() && name.front() != '.'; }

// The data file of that name in directory (empty: the current one), its
// name compared in any letter case as the chooser lists it; the name exactly
// as typed first, when it is there.
std::optional<std::string> dataFileNamed(const std::string& directory, const std::string& fileName) {
  std::optional<std::string> found;
  for (DirectorySearch search(directory, kExtension); search.found(); search.next()) {
    if (search.name() == fileName) return search.name();
    if (!found && platform::sameIgnoringCase(search.name(), fileName)) found = search.name();
  }
  return found;
}

struct ExistingFile {
  bool found = false;
  std::string workDirName;  // its name in the working directory; empty when only the current one has it
};

// An ordinary file of that name in the current directory or in the working
// directory. A name that reaches into a folder ("a/b") is looked up as it is.
ExistingFile existingDataFile(const std::string& fileName) {
  const std::string workDir = loadWorkDir();
  const std::optional<std::string> here = dataFileNamed("", fileName);
  const std::optional<std::string> inWorkDir = dataFileNamed(workDir, fileName);
  const bool asItIs = isRegularFile(fileName) || isRegularFile(workDir + fileName);
  return {here || inWorkDir || asItIs, inWorkDir.value_or("")};
}

bool confirmOverwrite() {
  clearBoxArea();
  drawBox(370);
  beep(800, 100);
  setColor(colour::kLightRed);
  outTextXY(115, kTextY, translated("Soubor existuje! Prepsat [A/N]?"));
  // The letter the question names for yes ("ano"); every other key keeps the file.
  const std::string yes = translatedIn("overwrite: the key that answers yes", "A");
  return upCase(readKey()) == static_cast<std::uint8_t>(yes.front());
}

// Reads every word of the chip in the current socket into a new data file in
// the working directory; false when the file could not be written whole.
bool writeChipToFile(Microwire& bus, const ScreenChip& screenChip, const std::string& fileName) {
  const ChipInSocket chip = screenChip;
  return writeDataFile(loadWorkDir() + fileName, screenChip.chipType, chip.mode,
                       [&bus, &chip](std::uint16_t address) { return hexDigitText(issueRead(bus, chip, address, 0)); });
}

}  // namespace

void saveChipToFile(InteractiveRun& run) {
  std::string name;
  // Esc abandons the save: nothing is looked up and nothing is written.
  bool write = enterName(name) && listableName(name);
  std::string fileName = name + std::string(kExtension);
  if (write) {
    const ExistingFile existing = existingDataFile(fileName);
    if (existing.found) write = confirmOverwrite();
    // The file that is there is replaced, in whatever case its name is.
    if (!existing.workDirName.empty()) fileName = existing.workDirName;
  }

  clearBoxArea();
  drawBox(275);
  const bool written = write && writeChipToFile(run.adapter, run.chip, fileName);
  setColor(colour::kYellow);
  outTextXY(115, kTextY, written ? translated("Soubor byl zapsan!") : translated("Soubor nebyl zapsan!"));
  delay(kResultMillis);
  clearBoxArea();
  setColor(colour::kWhite);
}
