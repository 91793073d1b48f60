// A fuzz target's own temporary directory, made the current one on the first
// input and removed, with the files it names, when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

inline void enterScratchDirectory(const std::vector<std::string>& files) {
  static std::string directory;
  static std::vector<std::string> created;
  if (!directory.empty()) return;
  std::string pattern = "/tmp/prog93-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
  directory = pattern;
  created = files;
  std::atexit([] {
    for (const std::string& file : created) std::remove(file.c_str());
    ::rmdir(directory.c_str());
  });
}

}  // namespace fuzzsupport
