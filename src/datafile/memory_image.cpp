#include "datafile/memory_image.h"

#include "datafile/work_dir.h"
#include "platform/error.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/hex_digits.h"
#include "platform/quoted_text.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"

void MemoryImage::setEntry(int n, std::string_view text) {
  entries_.at(indexOf(n)) = std::string(text.substr(0, kWordTextLength));
}

void MemoryImage::clear() {
  for (std::string& text : entries_) text.clear();
}

std::string padWord(std::string_view hexText) {
  const std::size_t missing = hexText.size() < kWordTextLength ? kWordTextLength - hexText.size() : 0;
  return std::string(missing, '0') + std::string(hexText);
}

void fillImageFromChip(Microwire& bus, MemoryImage& image, const ScreenChip& chip) {
  const int lastAddress = chipGeometry(chip).lastAddress;
  image.clear();
  for (int address = 0; address <= lastAddress; ++address)
    image.setEntry(address + 1, padWord(hexDigitText(issueRead(bus, chip, static_cast<std::uint16_t>(address), 0))));
}

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// A piece of the file read at a time, a quarter of the longest file.
constexpr std::size_t kReadPiece = kLargestDataFile / 4;

}  // namespace

bool DataFileInput::open(const std::string& path) {
  const bool opened = file_.open(path);
  buffer_.resize(opened ? kReadPiece : 0);
  chunk_ = {};
  position_ = 0;
  failed_ = false;
  bytesRead_ = 0;
  // A file can grow after it was opened: reading, too, ends at the bound.
  tooLong_ = opened && file_.size() > kLargestDataFile;
  ended_ = !opened || tooLong_;
  return opened;
}

// The character at the reading position; at the end of the file (or after a
// read error) it is the end-of-file mark, and reading stays there.
char DataFileInput::current() {
  if (position_ < chunk_.size()) return chunk_[position_];
  if (!ended_) {
    const long got = file_.read(buffer_.data(), buffer_.size());
    failed_ = got < 0;
    if (got > 0) bytesRead_ += static_cast<std::size_t>(got);
    tooLong_ = bytesRead_ > kLargestDataFile;
    ended_ = got <= 0 || tooLong_;
    chunk_ = std::string_view(buffer_.data(), ended_ ? 0 : static_cast<std::size_t>(got));
    position_ = 0;
    if (!chunk_.empty()) return chunk_[0];
  }
  return kEndOfFileMark;
}

char DataFileInput::read() {
  const char c = current();
  if (position_ < chunk_.size()) ++position_;
  return c;
}

bool DataFileInput::atLineEnd() {
  const char c = current();
  return c == kCarriageReturn || c == kEndOfFileMark;
}

// Moves to the line end, then past its carriage return and one line feed.
void DataFileInput::skipLine() {
  while (!atLineEnd()) {
    const std::size_t end = chunk_.find_first_of(std::string_view("\r\x1a", 2), position_);
    position_ = end == std::string_view::npos ? chunk_.size() : end;
  }
  if (current() != kCarriageReturn) return;
  ++position_;
  if (current() == kLineFeed) ++position_;
}

void DataFileInput::skipHeader() {
  skipLine();
  skipLine();
}

std::optional<std::int32_t> DataFileInput::nextHeaderValue() {
  std::string line;
  while (line.size() < kWordTextLength && !atLineEnd()) line += read();
  skipLine();
  return headerValue(line);
}

std::optional<DataFileHeader> DataFileInput::header() {
  if (tooLong_) return std::nullopt;
  const std::optional<std::int32_t> chipType = nextHeaderValue();
  if (!chipType) return std::nullopt;
  const std::optional<std::int32_t> mode = nextHeaderValue();
  if (!mode || tooLong_) return std::nullopt;
  return DataFileHeader{*chipType, *mode};
}

// The end test is made only before a word is begun: within a word the four
// characters are taken as they come, line ends included, and a character
// read past the physical end is the end-of-file mark itself.
std::vector<std::string> DataFileInput::words(std::size_t maxWords) {
  std::vector<std::string> words;
  while (!atFileEnd() && words.size() < maxWords) {
    while (!atLineEnd() && words.size() < maxWords) {
      std::string word;
      for (std::size_t i = 0; i < kWordTextLength; ++i) word += read();
      words.push_back(std::move(word));
    }
    if (words.size() < maxWords) skipLine();
  }
  return words;
}

void loadImageFromFile(MemoryImage& image, const std::string& fileName) {
  const std::string path = loadWorkDir() + fileName;
  DataFileInput input;
  if (!input.open(path)) throw platform::Error("cannot read " + platform::quotedText(path) + ": " + input.reason());
  image.clear();
  input.skipHeader();
  // Words past the last entry of the table are not read.
  int n = 1;
  for (const std::string& word : input.words(kImageEntries)) image.setEntry(n++, word);
  if (input.failed()) throw platform::Error("cannot read " + platform::quotedText(path) + ": " + input.reason());
}

std::string dataFileText(ScreenChipType chipType, Organisation mode,
                         const std::function<std::string(std::uint16_t address)>& wordHex) {
  constexpr int kWordsPerLine = 20;
  constexpr std::string_view kLineEnd = "\r\n";
  std::string text;
  for (const int value : {chipTypeNumber(chipType), modeNumber(mode)}) {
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

DataFileWrite writeDataFile(const std::string& path, ScreenChipType chipType, Organisation mode,
                            const std::function<std::string(std::uint16_t address)>& wordHex) {
  platform::ReplacingFile file;
  if (!file.create(path)) return {false, file.reason()};
  file.write(dataFileText(chipType, mode, wordHex));
  if (!file.commit()) return {false, file.reason()};
  return {true, {}};
}

std::optional<std::int32_t> headerValue(std::string_view line) {
  return platform::integerOfText(line.substr(0, kWordTextLength));
}

std::optional<DataFileHeader> dataFileHeader(std::string_view bytes) {
  DataFileInput input(bytes);
  return input.header();
}

std::optional<DataFileChip> chipOfHeader(const DataFileHeader& header) {
  const std::optional<ScreenChipType> chipType = ScreenChipType::ofNumber(header.chipType);
  const std::optional<Organisation> mode = organisationOfNumber(header.mode);
  if (!chipType || !mode) return std::nullopt;
  return DataFileChip{*chipType, *mode};
}
