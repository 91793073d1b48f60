#include "batch/image_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>

#include "datafile/memory_image.h"
#include "platform/quoted_text.h"
#include "platform/text.h"
#include "programmer/chip_geometry.h"

namespace batch {

namespace {

// ".srec", ".s19": the extensions of one format, with their dots.
std::vector<std::string> dottedExtensions(const FileFormat& row) {
  std::vector<std::string> dotted;
  for (const std::string_view extension : row.extensions)
    if (!extension.empty()) dotted.push_back("." + std::string(extension));
  return dotted;
}

std::string lowerCaseExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return platform::lowerCase(path.substr(dot + 1));
}

bool isStandardStream(const std::string& path) { return path == kStandardStream; }

int dataBits(const ChipTarget& target) { return chipGeometry(*target.chipType, *target.mode).dataBits; }

// The target of a data file's header, which must agree with what the
// command line gives.
ChipTarget dataFileTarget(const std::string& path, const std::optional<DataFileHeader>& header,
                          const ChipTarget& given) {
  if (!header)
    throw BatchError(path + ": not a correct data file (its first two lines must give the chip type and the mode)");
  const std::optional<DataFileChip> named = chipOfHeader(*header);
  if (!named)
    throw BatchError(path + ": not a correct data file (chip type " + std::to_string(header->chipType) + ", mode " +
                     std::to_string(header->mode) + " in its header)");
  const ChipTarget target{named->chipType, named->mode};
  if ((given.chipType && given.chipType != target.chipType) || (given.mode && given.mode != target.mode))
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
  const InputSource source = inputSource(path, kLargestDataFile);
  DataFileInput input;
  if (!input.open(source.path)) throw BatchError("cannot read " + source.name + ": " + input.reason());
  const std::optional<DataFileHeader> header = input.header();
  if (input.failed()) throw BatchError("cannot read " + source.name + ": " + input.reason());
  if (input.tooLong())
    throw BatchError(source.name + ": more than " + std::to_string(kLargestDataFile) +
                     " bytes, far more than a data file of any chip takes");
  ChipWords image{dataFileTarget(source.name, header, given), {}, {}};
  const std::size_t words = wordCount(image.target);
  const std::vector<std::string> texts = input.words(words + 1);
  if (input.failed()) throw BatchError("cannot read " + source.name + ": " + input.reason());
  if (texts.size() != words)
    throw BatchError(source.name + ": " +
                     (texts.size() > words ? "more than " + platform::countText(words, "word")
                                           : platform::countText(texts.size(), "word")) +
                     ", but a " + describeChip(image.target) + " holds " + std::to_string(words));
  for (std::size_t address = 0; address < words; ++address) {
    const std::string& text = texts[address];
    const std::optional<std::uint16_t> word = wordOfText(text, dataBits(image.target));
    if (!word)
      throw BatchError(source.name + ": the word at address " + hexAddress(address) + ", " +
                       platform::quotedText(text) + ", is not a word of " + std::to_string(dataBits(image.target)) +
                       " bits in four hex digits");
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
  const ScreenChipType chipType = dataFileChipType(image.target);
  if (isStandardStream(path)) return writeStandardOutput(dataFileText(chipType, *image.target.mode, wordHex));
  const DataFileWrite write = writeDataFile(path, chipType, *image.target.mode, wordHex);
  if (!write.written) throw BatchError("cannot write " + outputName(path) + ": " + write.reason);
}

// The words of a patch: those whose bytes the file sets, every byte of each.
ChipWords patchImage(const std::string& path, const ChipTarget& target, const ByteCodec& codec, ByteOrder order) {
  const std::size_t bytesPerWord = static_cast<std::size_t>(dataBits(target) / 8);
  const std::size_t capacity = byteCount(target);
  const PartialBytes partial = readPartialByteFile(path, codec, largestChipBytes());
  if (partial.bytes.size() > capacity)
    throw BatchError(inputName(path) + ": sets bytes up to address " + hexAddress(partial.bytes.size() - 1) +
                     ", beyond the " + std::to_string(capacity) + " bytes a " + describeChip(target) + " holds");
  std::vector<std::uint8_t> bytes = partial.bytes;
  bytes.resize(capacity, 0xFF);
  ChipWords image{target, wordsOfBytes(bytes, dataBits(target), order), std::vector<bool>(wordCount(target), false)};
  for (std::size_t address = 0; address * bytesPerWord < partial.present.size(); ++address) {
    const std::size_t first = address * bytesPerWord;
    const bool firstSet = partial.present[first];
    const bool secondSet =
        bytesPerWord == 1 ? firstSet : first + 1 < partial.present.size() && partial.present[first + 1];
    if (firstSet != secondSet)
      throw BatchError(inputName(path) + ": sets only one byte of the 16-bit word at address " + hexAddress(address) +
                       "; a patch must set whole words");
    image.covered[address] = firstSet;
  }
  return image;
}

const WordCodec kDataFileCodec{readDataFileImage, writeDataFileImage};

// The one list of the file formats. A new format is a row here and its codec;
// the completion's and the man page's lists are checked against this one.
const std::array<FileFormat, 4> kFormats = {{
    {"tvk", {"tvk", ""}, "the program's data file", nullptr, &kDataFileCodec, false},
    {"bin", {"bin", ""}, "raw bytes", &kBinaryCodec, nullptr, false},
    {"hex", {"hex", ""}, "Intel HEX", &kIntelHexCodec, nullptr, true},
    {"srec", {"srec", "s19"}, "Motorola S-record", &kSRecordCodec, nullptr, true},
}};

// A data file holds the screens' chip types only.
void requireDataFileHolds(const ChipTarget& target) {
  if (!target.chipType || ScreenChipType::of(*target.chipType)) return;
  std::vector<std::string> dataFileChips;
  for (const ScreenChipType chipType : kScreenChipTypes) dataFileChips.emplace_back(chipName(chipType));
  std::vector<std::string> byteExtensions;
  for (const FileFormat& row : kFormats)
    if (row.bytes) std::ranges::copy(dottedExtensions(row), std::back_inserter(byteExtensions));
  throw UsageError("a .tvk data file holds a " + platform::alternativesText(dataFileChips) + " only, not a " +
                   std::string(chipName(*target.chipType)) + "; use a " + platform::alternativesText(byteExtensions) +
                   " file");
}

}  // namespace

std::span<const FileFormat> fileFormats() { return kFormats; }

const FileFormat* fileFormatOfName(std::string_view name) {
  const std::string lower = platform::lowerCase(name);
  for (const FileFormat& row : kFormats)
    if (row.name == lower) return &row;
  return nullptr;
}

std::string fileFormatNames() {
  std::vector<std::string> names;
  for (const FileFormat& row : kFormats) names.emplace_back(row.name);
  return platform::alternativesText(names);
}

std::string fileFormatChoices() {
  std::string choices;
  for (const FileFormat& row : kFormats) choices += (choices.empty() ? "" : "|") + std::string(row.name);
  return choices;
}

std::string fileExtensionNames() {
  std::vector<std::string> extensions;
  for (const FileFormat& row : kFormats) std::ranges::copy(dottedExtensions(row), std::back_inserter(extensions));
  return platform::alternativesText(extensions);
}

std::string fileFormatMeanings() {
  std::string text;
  for (const FileFormat& row : kFormats)
    text += (text.empty() ? "" : ", ") + platform::alternativesText(dottedExtensions(row)) + " (" +
            std::string(row.meaning) + ")";
  return text;
}

const FileFormat& formatOfFile(const std::string& path, const FileFormat* given, std::string_view option) {
  if (isStandardStream(path)) {
    if (!given) throw UsageError("- (standard input or output) needs " + std::string(option) + " " + fileFormatNames());
    return *given;
  }
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure))
    throw UsageError(platform::quotedText(path) + " is a directory; name a file");
  if (given) return *given;
  const std::string extension = lowerCaseExtension(path);
  for (const FileFormat& row : kFormats)
    for (const std::string_view known : row.extensions)
      if (!known.empty() && known == extension) return row;
  throw UsageError(platform::quotedText(path) + ": unknown file type; the name must end in " + fileExtensionNames() +
                   ", or " + std::string(option) + " must give it");
}

std::string wordsText(Organisation mode) { return mode == Organisation::Words16 ? "16-bit words" : "8-bit words"; }

std::string describeChip(const ChipTarget& target, bool found) {
  return std::string(chipName(*target.chipType)) + (found ? " (found)" : "") + " with " + wordsText(*target.mode);
}

void requireFormatHolds(const FileFormat& format, const ChipTarget& target) {
  if (format.words) requireDataFileHolds(target);
}

std::size_t wordCount(const ChipTarget& target) {
  return chipGeometry(*target.chipType, *target.mode).lastAddress + 1u;
}

ScreenChipType dataFileChipType(const ChipTarget& target) {
  requireDataFileHolds(target);
  return *ScreenChipType::of(*target.chipType);
}

std::size_t byteCount(const ChipTarget& target) {
  return wordCount(target) * static_cast<std::size_t>(dataBits(target) / 8);
}

ChipWords readImageFile(const std::string& path, const ChipTarget& given, ByteOrder order,
                        const ImageReading& reading) {
  const FileFormat& format = formatOfFile(path, reading.format);
  if (reading.patch && !format.setsSomeAddresses)
    throw UsageError("--patch takes an Intel HEX or S-record file, which may set only some addresses");
  requireFormatHolds(format, given);
  if (format.words) return format.words->read(path, given);
  if (given.chipType && !given.mode)
    throw UsageError(inputName(path) + ": a byte file does not give the organisation; add --org 8|16");
  if (!given.complete())
    throw UsageError(inputName(path) + ": a byte file does not name its chip; give --chip and --org" +
                     (reading.chipFindable ? ", or --chip auto for the chip the probe finds" : ""));
  if (reading.patch) return patchImage(path, given, *format.bytes, order);
  const std::size_t expected = byteCount(given);
  const std::vector<std::uint8_t> bytes = readByteFile(path, *format.bytes, expected);
  if (bytes.size() != expected)
    throw BatchError(
        inputName(path) + ": " + std::to_string(bytes.size()) + " bytes, but a " + describeChip(given) + " holds " +
        std::to_string(expected) +
        (format.setsSomeAddresses && bytes.size() < expected ? " (--patch writes only the words a file sets)" : ""));
  return {given, wordsOfBytes(bytes, dataBits(given), order), {}};
}

ByteImage readByteImage(const std::string& path, const FileFormat& format) {
  return {path, readByteFile(path, *format.bytes, largestChipBytes())};
}

ChipWords fitByteImage(const ByteImage& image, const ChipTarget& target, const std::string& chip, ByteOrder order) {
  const std::size_t expected = byteCount(target);
  if (image.bytes.size() != expected)
    throw BatchError(inputName(image.path) + ": " + std::to_string(image.bytes.size()) + " bytes, but " + chip +
                     " holds " + std::to_string(expected));
  return {target, wordsOfBytes(image.bytes, dataBits(target), order), {}};
}

void writeImageFile(const std::string& path, const ChipWords& image, ByteOrder order, const FileFormat* format) {
  const FileFormat& chosen = formatOfFile(path, format);
  requireFormatHolds(chosen, image.target);
  if (chosen.words) return chosen.words->write(path, image);
  writeByteFile(path, *chosen.bytes, bytesOfWords(image.words, dataBits(image.target), order));
}

}  // namespace batch
