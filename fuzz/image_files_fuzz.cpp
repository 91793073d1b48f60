// Any bytes as a batch image file of every format (.tvk, .bin, .hex, .srec...):
// reading either gives exactly one word per address of the chip or refuses
// the file with a BatchError, never anything else.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/image_files.h"
#include "programmer/chip_geometry.h"
#include "scratch_directory.h"

namespace {

// A file of each format, named by the format's first extension.
std::vector<std::string> fileNames() {
  std::vector<std::string> names;
  for (const batch::FileFormat& format : batch::fileFormats())
    names.push_back("image." + std::string(format.extensions[0]));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> names = fileNames();
  fuzzsupport::enterScratchDirectory(names, fuzzsupport::Setpath::NamesIt);
  if (size == 0) return 0;
  // The first byte picks the format, the chip the command line names and the byte order.
  const char* name = names[data[0] % names.size()].c_str();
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
