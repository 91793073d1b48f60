// Running batch subcommands of the built program on the simulated adapter,
// and chip images laid out by hand to compare their files with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/chip_geometry.h"
#include "support/program_run.h"

namespace testsupport {

// Runs a batch subcommand in the work area; one on a chip has its chips in
// sim/, and their write cycle takes no time.
inline BinaryRun batchRun(const WorkArea& area, std::vector<std::string> args, std::string_view stdinText = {}) {
  if (args.front() != "convert" && args.front() != "list")
    for (const char* option : {"--sim-dir", "sim", "--sim-write-us", "0"}) args.push_back(option);
  return runBinaryRaw(area.root(), args, stdinText);
}

struct Geometry {
  std::uint8_t chipType;
  int org;
  std::size_t words() const { return chipGeometry(chipType, org == 16 ? 2 : 1).lastAddress + 1u; }
  std::string chip() const { return std::string(chipName(chipType)); }
  std::string name() const { return chip() + "x" + std::to_string(org); }
  std::vector<std::string> target() const { return {"--chip", chip(), "--org", std::to_string(org)}; }
  std::string simChips() const { return chip() + ",none"; }
};

inline std::vector<std::uint16_t> randomWords(const Geometry& geometry) {
  std::mt19937 random(geometry.chipType * 100u + static_cast<unsigned>(geometry.org));
  std::vector<std::uint16_t> words(geometry.words());
  for (std::uint16_t& word : words) word = static_cast<std::uint16_t>(random() & (geometry.org == 16 ? 0xFFFF : 0xFF));
  return words;
}

// The words as bytes, laid out by hand.
inline std::string bytesOf(const std::vector<std::uint16_t>& words, int org, bool lowFirst = false) {
  std::string bytes;
  for (const std::uint16_t word : words) {
    const char high = static_cast<char>(word >> 8);
    const char low = static_cast<char>(word & 0xFF);
    if (org == 8)
      bytes += low;
    else
      bytes += lowFirst ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// The data file of the words, laid out by hand: two header lines, then four
// hex digits a word, 20 words to a line.
inline std::string dataFileOf(const std::vector<std::uint16_t>& words, const Geometry& geometry) {
  std::string text = "000" + std::to_string(geometry.chipType) + "\r\n000" + (geometry.org == 16 ? "2" : "1") + "\r\n";
  for (std::size_t i = 0; i < words.size(); ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", words[i]);
    text += digits;
    if ((i + 1) % 20 == 0) text += "\r\n";
  }
  return text;
}

inline bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace testsupport
