// The byte-file writers: any bytes written in every format and read back are
// the same bytes.
#include <cstdint>
#include <iterator>
#include <vector>

#include "batch/byte_files.h"
#include "scratch_directory.h"

namespace {

const char* const kNames[] = {"image.bin", "image.hex", "image.srec"};
const batch::ByteFormat kFormats[] = {batch::ByteFormat::Binary, batch::ByteFormat::IntelHex,
                                      batch::ByteFormat::SRecord};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enterScratchDirectory({std::begin(kNames), std::end(kNames)});
  // A chip's image holds at least one byte (a file of records without data is
  // refused when read) and at most the largest chip's.
  if (size == 0 || size > batch::largestChipBytes()) return 0;
  const std::vector<std::uint8_t> bytes(data, data + size);
  for (std::size_t i = 0; i < 3; ++i) {
    batch::writeByteFile(kNames[i], kFormats[i], bytes);
    if (batch::readByteFile(kNames[i], kFormats[i], bytes.size()) != bytes) __builtin_trap();
  }
  return 0;
}
