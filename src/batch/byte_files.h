// Chip words as bytes, and bytes in the files other programmer tools use:
// raw binary, Intel HEX and Motorola S-record.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace batch {

// A failure that the user must fix: bad arguments, a file that cannot be
// read or written, or contents that do not fit the chip. Exit code 2.
class BatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a 16-bit word is laid into two bytes.
enum class ByteOrder { HighFirst, LowFirst };

enum class ByteFormat { Binary, IntelHex, SRecord };

// Each word as one byte (8-bit words) or as two bytes in the given order.
std::vector<std::uint8_t> bytesOfWords(const std::vector<std::uint16_t>& words, int dataBits, ByteOrder order);
// The inverse of bytesOfWords; bytes.size() must be a whole number of words.
std::vector<std::uint16_t> wordsOfBytes(const std::vector<std::uint8_t>& bytes, int dataBits, ByteOrder order);

// The most bytes a file of any chip holds.
std::size_t largestChipBytes();

// The bytes of a file, from address 0 on without holes, at most maxBytes of
// them. Throws BatchError when the file cannot be read or is no ordinary
// file, is not valid in its format, holds more than maxBytes (a binary file
// is read no further than one byte past them), or leaves an address unset
// between 0 and its highest one.
std::vector<std::uint8_t> readByteFile(const std::string& path, ByteFormat format, std::size_t maxBytes);

// The file's text in the format, bytes from address 0 on.
std::string byteFileText(ByteFormat format, const std::vector<std::uint8_t>& bytes);
// Writes that text to path; it replaces the file only once complete. Throws
// BatchError when the file cannot be written whole.
void writeByteFile(const std::string& path, ByteFormat format, const std::vector<std::uint8_t>& bytes);

}  // namespace batch
