// Any bytes as a batch image file of every format (.tvk, .bin, .hex, .srec):
// reading either gives exactly one word per address of the chip or refuses
// the file with a BatchError, never anything else.
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "batch/image_files.h"
#include "programmer/chip_geometry.h"
#include "scratch_directory.h"

namespace {

const char* const kNames[] = {"image.tvk", "image.bin", "image.hex", "image.srec"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enterScratchDirectory({std::begin(kNames), std::end(kNames)}, fuzzsupport::Setpath::NamesIt);
  if (size == 0) return 0;
  // The first byte picks the format, the chip the command line names and the byte order.
  const char* name = kNames[data[0] % 4];
  const batch::ChipTarget given{chipTypeOfNumber(data[0] / 4 % 5), organisationOfNumber(data[0] / 20 % 3)};
  const batch::ByteOrder order = data[0] & 0x80 ? batch::ByteOrder::LowFirst : batch::ByteOrder::HighFirst;
  std::FILE* file = std::fopen(name, "wb");
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  try {
    const batch::ChipWords image = batch::readImageFile(name, given, order);
    if (!image.target.complete()) __builtin_trap();
    const ChipGeometry& geometry = chipGeometry(*image.target.chipType, *image.target.mode);
    if (image.words.size() != geometry.lastAddress + 1u) __builtin_trap();
    for (std::uint16_t word : image.words)
      if (geometry.dataBits == 8 && word > 0xFF) __builtin_trap();
  } catch (const batch::BatchError&) {
  }
  return 0;
}
