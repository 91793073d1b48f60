#include "datafile/memory_image.h"

#include "datafile/work_dir.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"

MemoryImage memoryImage;

void MemoryImage::setEntry(int n, std::string_view text) {
  entries_[static_cast<std::size_t>(n - 1)] = std::string(text.substr(0, kWordTextLength));
}

void MemoryImage::appendToEntry(int n, char c) {
  std::string& text = entries_[static_cast<std::size_t>(n - 1)];
  if (text.size() < kWordTextLength) text += c;
}

void MemoryImage::clear() {
  for (std::string& text : entries_) text.clear();
}

std::string padWord(std::string_view hexText) {
  const std::size_t missing = hexText.size() < kWordTextLength ? kWordTextLength - hexText.size() : 0;
  return std::string(missing, '0') + std::string(hexText);
}

void clearImage() { memoryImage.clear(); }

void fillImageFromChip() {
  const int lastAddress = currentGeometry().lastAddress;
  clearImage();
  for (int address = 0; address <= lastAddress; ++address)
    memoryImage.setEntry(address + 1, padWord(issueRead(static_cast<std::uint16_t>(address), 0, false)));
}

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileMark = 26;

// A data file read as a DOS text file: a line ends at a carriage return, at
// an end-of-file mark or at the physical end; the file ends at the mark or
// at the physical end. A lone line feed is an ordinary character.
class DataFileReader {
 public:
  explicit DataFileReader(std::string_view bytes) : bytes_(bytes) {}

  bool atFileEnd() const { return current() == kEndOfFileMark; }
  bool atLineEnd() const { return current() == kCarriageReturn || atFileEnd(); }

  // The next character; at the end of the file it is the end-of-file mark,
  // and reading stays there.
  char read() {
    const char c = current();
    if (c != kEndOfFileMark) ++position_;
    return c;
  }

  // Moves to the line end, then past its carriage return and one line feed.
  void skipLine() {
    while (!atLineEnd()) ++position_;
    if (current() != kCarriageReturn) return;
    ++position_;
    if (current() == kLineFeed) ++position_;
  }

 private:
  char current() const { return position_ < bytes_.size() ? bytes_[position_] : kEndOfFileMark; }

  std::string_view bytes_;
  std::size_t position_ = 0;
};

}  // namespace

void loadImageFromFile(const std::string& fileName) {
  clearImage();
  const std::string path = loadWorkDir() + fileName;
  const platform::FileContents file = platform::readWholeFile(path);
  if (file.status != platform::ReadStatus::Ok) platform::fatalStop("cannot read " + path + ": " + file.reason);
  fillImageFromDataFile(file.bytes);
}

void fillImageFromDataFile(std::string_view bytes) {
  clearImage();
  DataFileReader reader(bytes);
  reader.skipLine();
  reader.skipLine();
  // Words past the last entry of the table are not read.
  int n = 1;
  while (!reader.atFileEnd() && n <= kImageEntries) {
    while (!reader.atLineEnd() && n <= kImageEntries) {
      for (std::size_t i = 0; i < kWordTextLength; ++i) memoryImage.appendToEntry(n, reader.read());
      ++n;
    }
    reader.skipLine();
  }
}

std::string dataFileText(std::uint8_t chipType, std::uint8_t mode,
                         const std::function<std::string(std::uint16_t address)>& wordHex) {
  constexpr int kWordsPerLine = 20;
  constexpr std::string_view kLineEnd = "\r\n";
  std::string text;
  for (const std::uint8_t value : {chipType, mode}) {
    text += "000" + platform::decimalText(value);
    text += kLineEnd;
  }
  const int lastAddress = chipGeometry(chipType, mode).lastAddress;
  for (int address = 0; address <= lastAddress; ++address) {
    text += padWord(wordHex(static_cast<std::uint16_t>(address)));
    if ((address + 1) % kWordsPerLine == 0) text += kLineEnd;
  }
  return text;
}

bool writeDataFile(const std::string& path, std::uint8_t chipType, std::uint8_t mode,
                   const std::function<std::string(std::uint16_t address)>& wordHex) {
  platform::ReplacingFile file;
  if (!file.create(path)) return false;
  file.write(dataFileText(chipType, mode, wordHex));
  return file.commit();
}

std::optional<std::int32_t> headerValue(std::string_view line) {
  return platform::integerOfText(line.substr(0, kWordTextLength));
}

std::optional<DataFileHeader> dataFileHeader(std::string_view bytes) {
  DataFileReader reader(bytes);
  const auto nextHeaderValue = [&reader] {
    std::string line;
    while (line.size() < kWordTextLength && !reader.atLineEnd()) line += reader.read();
    reader.skipLine();
    return headerValue(line);
  };
  const std::optional<std::int32_t> chipType = nextHeaderValue();
  if (!chipType) return std::nullopt;
  const std::optional<std::int32_t> mode = nextHeaderValue();
  if (!mode) return std::nullopt;
  return DataFileHeader{*chipType, *mode};
}
