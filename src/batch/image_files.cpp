#include "batch/image_files.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "datafile/memory_image.h"
#include "platform/files.h"
#include "programmer/chip_geometry.h"

namespace batch {

namespace {

std::string lowerCaseExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::size_t wordCount(const ChipTarget& target) { return chipGeometry(target.chipType, target.mode).lastAddress + 1u; }
int dataBits(const ChipTarget& target) { return chipGeometry(target.chipType, target.mode).dataBits; }

// The target of a data file's header, which must agree with what the
// command line gives.
ChipTarget dataFileTarget(const std::string& path, const std::optional<DataFileHeader>& header,
                          const ChipTarget& given) {
  if (!header)
    throw BatchError(path + ": not a correct data file (its first two lines must give the chip type and the mode)");
  if (header->chipType < 1 || header->chipType > kChipTypeCount || header->mode < 1 || header->mode > kModeCount)
    throw BatchError(path + ": not a correct data file (chip type " + std::to_string(header->chipType) + ", mode " +
                     std::to_string(header->mode) + " in its header)");
  const ChipTarget target{static_cast<std::uint8_t>(header->chipType), static_cast<std::uint8_t>(header->mode)};
  if ((given.chipType != 0 && given.chipType != target.chipType) || (given.mode != 0 && given.mode != target.mode))
    throw BatchError(path + ": holds a " + describeChip(target) + ", not what --chip and --org say");
  return target;
}

// A word text of the data file: four hex digits of a value that fits the word.
std::optional<std::uint16_t> wordOfText(const std::string& text, int bits) {
  if (text.size() != kWordTextLength) return std::nullopt;
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (failure != std::errc() || end != text.data() + text.size() || value >> bits != 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Read as the screens read a data file, but strictly: exactly one word per
// address, no more and no fewer. One word past the chip's last is the most
// that is read.
ChipWords readDataFileImage(const std::string& path, const ChipTarget& given) {
  DataFileInput input;
  if (!input.open(path)) throw BatchError("cannot read " + path + ": " + input.reason());
  const std::optional<DataFileHeader> header = input.header();
  if (input.failed()) throw BatchError("cannot read " + path + ": " + input.reason());
  ChipWords image{dataFileTarget(path, header, given), {}};
  const std::size_t words = wordCount(image.target);
  const std::vector<std::string> texts = input.words(words + 1);
  if (input.failed()) throw BatchError("cannot read " + path + ": " + input.reason());
  if (texts.size() != words)
    throw BatchError(path + ": " + (texts.size() > words ? "more than " + std::to_string(words) : std::to_string(texts.size())) +
                     " words, but a " + describeChip(image.target) + " holds " + std::to_string(words));
  for (std::size_t address = 0; address < words; ++address) {
    const std::string& text = texts[address];
    const std::optional<std::uint16_t> word = wordOfText(text, dataBits(image.target));
    if (!word)
      throw BatchError(path + ": the word at address " + std::to_string(address) + ", \"" + text +
                       "\", is not a word of " + std::to_string(dataBits(image.target)) + " bits in four hex digits");
    image.words.push_back(*word);
  }
  return image;
}

void writeDataFileImage(const std::string& path, const ChipWords& image) {
  const auto wordHex = [&image](std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", image.words[address]);
    return std::string(text);
  };
  std::string reason;
  if (!writeDataFile(path, image.target.chipType, image.target.mode, wordHex, &reason))
    throw BatchError("cannot write " + path + ": " + reason);
}

}  // namespace

FileFormat formatOfFile(const std::string& path) {
  const std::string extension = lowerCaseExtension(path);
  if (extension == "tvk") return FileFormat::DataFile;
  if (extension == "bin") return FileFormat::Binary;
  if (extension == "hex") return FileFormat::IntelHex;
  if (extension == "srec" || extension == "s19") return FileFormat::SRecord;
  throw BatchError(path + ": unknown file type; the name must end in .tvk, .bin, .hex, .srec or .s19");
}

ByteFormat byteFormatOf(FileFormat format) {
  switch (format) {
    case FileFormat::IntelHex: return ByteFormat::IntelHex;
    case FileFormat::SRecord: return ByteFormat::SRecord;
    default: return ByteFormat::Binary;
  }
}

std::string describeChip(const ChipTarget& target) {
  return std::string(chipName(target.chipType)) + (target.mode == 2 ? " with 16-bit words" : " with 8-bit words");
}

ChipWords readImageFile(const std::string& path, const ChipTarget& given, ByteOrder order) {
  const FileFormat format = formatOfFile(path);
  if (format == FileFormat::DataFile) return readDataFileImage(path, given);
  if (!given.complete()) throw BatchError(path + ": a byte file does not name its chip; give --chip and --org");
  const std::size_t expected = wordCount(given) * static_cast<std::size_t>(dataBits(given) / 8);
  const std::vector<std::uint8_t> bytes = readByteFile(path, byteFormatOf(format), expected);
  if (bytes.size() != expected)
    throw BatchError(path + ": " + std::to_string(bytes.size()) + " bytes, but a " + describeChip(given) + " holds " +
                     std::to_string(expected));
  return {given, wordsOfBytes(bytes, dataBits(given), order)};
}

void writeImageFile(const std::string& path, const ChipWords& image, ByteOrder order) {
  const FileFormat format = formatOfFile(path);
  if (format == FileFormat::DataFile) return writeDataFileImage(path, image);
  writeByteFile(path, byteFormatOf(format), bytesOfWords(image.words, dataBits(image.target), order));
}

}  // namespace batch
