// Any bytes as setpath.ini: the working directory is the first line, up to
// its CR or LF and at most 255 characters, with "/" appended while it fits,
// however long the file is.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "datafile/work_dir.h"
#include "scratch_directory.h"

namespace {

// The rule, restated on the bytes.
std::string expectedWorkDir(std::string_view bytes) {
  std::string line;
  for (const char c : bytes) {
    if (c == '\r' || c == '\n' || line.size() == kWorkDirMaxLength) break;
    line += c;
  }
  if (line.size() < kWorkDirMaxLength) line += '/';
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enterScratchDirectory({"setpath.ini"});
  std::FILE* file = std::fopen("setpath.ini", "wb");
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (loadWorkDir() != expectedWorkDir(bytes)) __builtin_trap();
  return 0;
}
