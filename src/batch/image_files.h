// Image files of one chip in any of the batch formats: the program's own
// data file (.tvk) or a byte file (.bin, .hex, .srec/.s19).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_request.h"
#include "batch/byte_files.h"

namespace batch {

// A chip type and organisation; either is nothing where the command line
// leaves it out.
struct ChipTarget {
  std::optional<ChipType> chipType;
  std::optional<Organisation> mode;
  bool complete() const { return chipType && mode; }
};

// "8-bit words" or "16-bit words".
std::string wordsText(Organisation mode);
// "93C46 with 16-bit words"; a chip the probe found: "93C46 (found) with 16-bit words".
std::string describeChip(const ChipTarget& target, bool found = false);
// Throws UsageError when a file of that format cannot hold the target's chip:
// a .tvk data file holds the screens' chip types only.
void requireFormatHolds(const FileFormat& format, const ChipTarget& target);
// The chip type of a complete target as a data file's header gives it; throws
// UsageError, as requireFormatHolds does, for a chip no data file holds.
ScreenChipType dataFileChipType(const ChipTarget& target);
// The number of words of a complete target.
std::size_t wordCount(const ChipTarget& target);
// The number of bytes its words take.
std::size_t byteCount(const ChipTarget& target);

// The words of a whole chip, one per address.
struct ChipWords {
  ChipTarget target;
  std::vector<std::uint16_t> words;
  // For a patch: one flag per address, whether the file sets that word.
  // Empty when the file sets every word.
  std::vector<bool> covered;
};

// The reader and the writer of a file of words under a header that names its
// chip: the program's data file.
struct WordCodec {
  // The image, whose target the header gives; throws BatchError as
  // readImageFile says.
  ChipWords (*read)(const std::string& path, const ChipTarget& given);
  void (*write)(const std::string& path, const ChipWords& image);
};

// A file format of the batch mode: one row of the table of formats, from
// which --format, the extensions, the help texts, every command's reading
// and writing and the fuzz targets are made. A format is of bytes or of
// words: exactly one of its codecs is set.
struct FileFormat {
  std::string_view name;                       // as --format names it, in lower case
  std::array<std::string_view, 2> extensions;  // in lower case; "" for none
  std::string_view meaning;                    // what --help says the format is
  const ByteCodec* bytes;                      // a byte file's reader and writer
  const WordCodec* words;                      // the data file's
  bool setsSomeAddresses;                      // may leave addresses unset: --patch takes it
};

// Every format, in the order the help texts give them.
std::span<const FileFormat> fileFormats();
// The format --format names (tvk, bin, hex, srec) in any letter case.
const FileFormat* fileFormatOfName(std::string_view name);
// "tvk, bin, hex or srec".
std::string fileFormatNames();
// "tvk|bin|hex|srec", as a usage line gives the choices.
std::string fileFormatChoices();
// ".tvk, .bin, .hex, .srec or .s19": every extension that names a format.
std::string fileExtensionNames();
// ".tvk (the program's data file), .bin (raw bytes), ...": each format by its
// extensions and what it is.
std::string fileFormatMeanings();

// The format of FILE: the one given (by option, which its messages name),
// else the one its extension names in any letter case. Throws UsageError
// for a directory, for "-" without a given format, and for an unknown
// extension without one.
const FileFormat& formatOfFile(const std::string& path, const FileFormat* given = nullptr,
                               std::string_view option = "--format");

// How to read an image file.
struct ImageReading {
  const FileFormat* format = nullptr;  // --format; else the extension decides
  bool patch = false;                  // a HEX or S-record file may set only some words
  bool chipFindable = false;           // the command takes --chip auto for a byte file
};

// Reads an image for the given target ("-": standard input). A data file's
// header gives the target where the command line leaves it out and must
// agree where it does not; a byte file needs a complete target. Throws
// BatchError when the file cannot be read or does not hold exactly one word
// per address of the chip (with patch: no word beyond the chip and both bytes
// of every 16-bit word it sets).
ChipWords readImageFile(const std::string& path, const ChipTarget& given, ByteOrder order,
                        const ImageReading& reading = {});

// A byte file read whole before the probe finds the chip it is for.
struct ByteImage {
  std::string path;  // as the command line names it
  std::vector<std::uint8_t> bytes;
};
// Reads a byte file in the format, at most as many bytes as the largest chip
// holds. Throws BatchError as readImageFile does.
ByteImage readByteImage(const std::string& path, const FileFormat& format);
// The words of the image on the target, which chip names in messages ("the
// 93C66 with 8-bit words found in socket 1"). Throws BatchError unless the
// file holds exactly as many bytes as the target.
ChipWords fitByteImage(const ByteImage& image, const ChipTarget& target, const std::string& chip, ByteOrder order);

// Writes the image ("-": standard output); throws BatchError when the file
// cannot be written.
void writeImageFile(const std::string& path, const ChipWords& image, ByteOrder order,
                    const FileFormat* format = nullptr);

}  // namespace batch
