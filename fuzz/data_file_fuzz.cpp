// Any bytes as a data file: the header rule and the word reader must take
// them without overrunning the image, and entries never exceed four characters.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/memory_image.h"

namespace {

char workingDirectory[] = "/tmp/prog93-fuzz-XXXXXX";

void removeWorkingDirectory() {
  std::remove("fuzz.tvk");
  std::remove("setpath.ini");
  ::rmdir(workingDirectory);
}

// A working directory of its own, named by setpath.ini in the current one.
void prepareWorkingDirectory() {
  static bool prepared = false;
  if (prepared) return;
  char* pattern = workingDirectory;
  if (!::mkdtemp(pattern) || ::chdir(pattern) != 0) std::abort();
  std::atexit(removeWorkingDirectory);
  std::FILE* setpath = std::fopen("setpath.ini", "wb");
  std::fputs(pattern, setpath);
  std::fclose(setpath);
  prepared = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepareWorkingDirectory();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen("fuzz.tvk", "wb");
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  loadImageFromFile("fuzz.tvk");
  for (int n = 1; n <= kImageEntries; ++n)
    if (memoryImage.entry(n).size() > kWordTextLength) __builtin_trap();

  if (const auto header = dataFileHeader(bytes); header && !headerValue(bytes.substr(0, bytes.find('\r'))))
    __builtin_trap();  // a valid header has a valid first line
  return 0;
}
