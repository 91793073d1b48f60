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

// A mistake in the command line itself (a missing or contradictory argument):
// reported with a pointer to the subcommand's --help.
class UsageError : public BatchError {
 public:
  using BatchError::BatchError;
};

// How a 16-bit word is laid into two bytes.
enum class ByteOrder { HighFirst, LowFirst };

enum class ByteFormat { Binary, IntelHex, SRecord };

// Each word as one byte (8-bit words) or as two bytes in the given order.
std::vector<std::uint8_t> bytesOfWords(const std::vector<std::uint16_t>& words, int dataBits, ByteOrder order);
// The inverse of bytesOfWords; bytes.size() must be a whole number of words.
std::vector<std::uint16_t> wordsOfBytes(const std::vector<std::uint8_t>& bytes, int dataBits, ByteOrder order);

// The bytes of a file, from address 0 on without holes ("-": standard
// input). Throws BatchError when the file cannot be read, is not valid in its
// format, or leaves an address unset between 0 and its highest one.
std::vector<std::uint8_t> readByteFile(const std::string& path, ByteFormat format);

// The bytes a file sets, which may leave addresses unset (a patch).
struct PartialBytes {
  std::vector<std::uint8_t> bytes;  // up to the highest address set; 0xFF where unset
  std::vector<bool> present;        // one flag per byte: whether the file sets it
};
PartialBytes readPartialByteFile(const std::string& path, ByteFormat format);

// Writes bytes from address 0 on ("-": standard output); throws BatchError
// when the file cannot be created.
void writeByteFile(const std::string& path, ByteFormat format, const std::vector<std::uint8_t>& bytes);

}  // namespace batch
