// The byte-file writers: any bytes written in every byte format and read back
// are the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "batch/byte_files.h"
#include "batch/image_files.h"
#include "scratch_directory.h"

namespace {

// Each byte format, with the file it is written to.
struct ByteFile {
  std::string name;
  const batch::ByteCodec* codec;
};

std::vector<ByteFile> byteFiles() {
  std::vector<ByteFile> files;
  for (const batch::FileFormat& format : batch::fileFormats())
    if (format.bytes) files.push_back({"image." + std::string(format.extensions[0]), format.bytes});
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<ByteFile> files = byteFiles();
  std::vector<std::string> names;
  for (const ByteFile& file : files) names.push_back(file.name);
  fuzzsupport::enterScratchDirectory(names);
  // A chip's image holds at least one byte (a file of records without data is
  // refused when read) and at most the largest chip's.
  if (size == 0 || size > batch::largestChipBytes()) return 0;
  const std::vector<std::uint8_t> bytes(data, data + size);
  for (const ByteFile& file : files) {
    batch::writeByteFile(file.name, *file.codec, bytes);
    if (batch::readByteFile(file.name, *file.codec, bytes.size()) != bytes) __builtin_trap();
  }
  return 0;
}
