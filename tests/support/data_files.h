// Data-file texts for tests, in the layout saving writes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// The two header lines: "000" and the number, each with CR LF.
inline std::string dataFileHeaderText(int chipType, int mode) {
  return "000" + std::to_string(chipType) + "\r\n000" + std::to_string(mode) + "\r\n";
}

// A word as four upper-case hex digits.
inline std::string hexWord(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

// Header and words, 20 to a line, no line end after the last.
inline std::string dataFileText(int chipType, int mode, const std::vector<std::string>& words) {
  std::string file = dataFileHeaderText(chipType, mode);
  for (std::size_t i = 0; i < words.size(); ++i) {
    file += words[i];
    if (i % 20 == 19) file += "\r\n";
  }
  return file;
}

}  // namespace testsupport
