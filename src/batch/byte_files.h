// Chip words as bytes, and bytes in the files other programmer tools use:
// raw binary, Intel HEX and Motorola S-record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace batch {

// A failure that the user must fix: bad arguments, a file that cannot be
// read or written, or contents that do not fit the chip. Exit code 2.
class BatchError : public platform::Error {
 public:
  using platform::Error::Error;
};

// A mistake in the command line itself (a missing or contradictory argument):
// reported with a pointer to the subcommand's --help.
class UsageError : public BatchError {
 public:
  using BatchError::BatchError;
};

// How a 16-bit word is laid into two bytes.
enum class ByteOrder { HighFirst, LowFirst };

// Each word as one byte (8-bit words) or as two bytes in the given order.
std::vector<std::uint8_t> bytesOfWords(const std::vector<std::uint16_t>& words, int dataBits, ByteOrder order);
// The inverse of bytesOfWords; bytes.size() must be a whole number of words.
std::vector<std::uint16_t> wordsOfBytes(const std::vector<std::uint8_t>& bytes, int dataBits, ByteOrder order);

// The most bytes a file of any chip holds.
std::size_t largestChipBytes();

// A file named on the command line as its readers open it: "-", standard
// input, is first copied into a memory file (at most maxBytes + 1 bytes, the
// copy refused beyond that) so that every reader, libsrecord's too, opens it
// by name as any other file. name is what messages call it.
struct InputSource {
  std::string path;
  std::string name;
};
InputSource inputSource(const std::string& path, std::size_t maxBytes);

// An address as messages give it: "0x007F".
std::string hexAddress(unsigned long address);

// The bytes a file sets, which may leave addresses unset (a patch).
struct PartialBytes {
  std::vector<std::uint8_t> bytes;  // up to the highest address set; 0xFF where unset
  std::vector<bool> present;        // one flag per byte: whether the file sets it
};

// The reader and the writer of one format of byte files.
struct ByteCodec {
  // The bytes of the file, at most maxBytes of them; throws BatchError as
  // readPartialByteFile says.
  PartialBytes (*read)(const InputSource& source, std::size_t maxBytes);
  // The file's text of the bytes from address 0 on; name is the output's, for
  // messages.
  std::string (*text)(const std::string& name, const std::vector<std::uint8_t>& bytes);
};
extern const ByteCodec kBinaryCodec;    // raw bytes
extern const ByteCodec kIntelHexCodec;  // Intel HEX records
extern const ByteCodec kSRecordCodec;   // Motorola S-records
// The bytes of a file ("-": standard input), at most maxBytes of them.
// Throws BatchError when the file cannot be read or is no ordinary file, is
// not valid in its format, or holds more than maxBytes (a binary file is read
// no further than one byte past them).
PartialBytes readPartialByteFile(const std::string& path, const ByteCodec& codec, std::size_t maxBytes);
// The same, from address 0 on without holes: an address left unset between 0
// and the highest one is refused.
std::vector<std::uint8_t> readByteFile(const std::string& path, const ByteCodec& codec, std::size_t maxBytes);

// Writes the bytes, from address 0 on, in the codec's format to path ("-": standard
// output); a file is replaced only once complete. Throws BatchError when it cannot be written whole.
void writeByteFile(const std::string& path, const ByteCodec& codec, const std::vector<std::uint8_t>& bytes);
// Writes text whole to standard output; throws BatchError when it cannot.
void writeStandardOutput(std::string_view text);

}  // namespace batch
