// A fuzz target's own temporary directory, made the current one on the first
// input and removed, with the files it names, when the fuzzer exits. With
// Setpath::NamesIt it holds a setpath.ini naming it, so that the program's
// data directory is the scratch directory itself.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

enum class Setpath { None, NamesIt };

inline void enterScratchDirectory(const std::vector<std::string>& files, Setpath setpath = Setpath::None) {
  static std::string directory;
  static std::vector<std::string> created;
  if (!directory.empty()) return;
  std::string pattern = "/tmp/prog93-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
  directory = pattern;
  created = files;
  if (setpath == Setpath::NamesIt) {
    std::FILE* ini = std::fopen("setpath.ini", "wb");
    if (!ini) std::abort();
    std::fputs(directory.c_str(), ini);
    std::fclose(ini);
    created.push_back("setpath.ini");
  }
  std::atexit([] {
    for (const std::string& file : created) std::remove(file.c_str());
    ::rmdir(directory.c_str());
  });
}

}  // namespace fuzzsupport
