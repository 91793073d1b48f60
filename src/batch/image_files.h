// Image files of one chip in any of the batch formats: the program's own
// data file (.tvk) or a byte file (.bin, .hex, .srec/.s19).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/byte_files.h"

namespace batch {

enum class FileFormat { DataFile, Binary, IntelHex, SRecord };

// The format the file's extension names, in any letter case; throws
// BatchError for any other extension.
FileFormat formatOfFile(const std::string& path);
ByteFormat byteFormatOf(FileFormat format);

// A chip type (1..4) and mode (1 = 8-bit, 2 = 16-bit words); 0 where the
// command line leaves one out.
struct ChipTarget {
  std::uint8_t chipType = 0;
  std::uint8_t mode = 0;
  bool complete() const { return chipType != 0 && mode != 0; }
};

// "93C46 with 16-bit words".
std::string describeChip(const ChipTarget& target);

// The words of a whole chip, one per address.
struct ChipWords {
  ChipTarget target;
  std::vector<std::uint16_t> words;
};

// Reads an image for the given target. A data file's header gives the
// target where the command line leaves it out and must agree where it does
// not; a byte file needs a complete target. Throws BatchError when the file
// cannot be read or does not hold exactly one word per address of the chip.
ChipWords readImageFile(const std::string& path, const ChipTarget& given, ByteOrder order);

// Writes the image; throws BatchError when the file cannot be written.
void writeImageFile(const std::string& path, const ChipWords& image, ByteOrder order);

}  // namespace batch
