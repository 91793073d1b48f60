// Running batch subcommands of the built program on the simulated adapter,
// chip images laid out by hand to compare their files with, and what tests of
// command lines share.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/chip_geometry.h"
#include "support/data_files.h"
#include "support/program_run.h"

namespace testsupport {

// The arguments followed by more.
inline std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

inline bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The simulated adapter of a batch run: the chips its sockets hold (empty:
// what sim/ holds), and how long a write cycle takes.
struct SimAdapter {
  std::string chips;
  int writeMicros = 0;
};

// A batch subcommand's arguments; one on a chip gets the adapter in sim/.
inline std::vector<std::string> batchArgs(std::vector<std::string> args, const SimAdapter& sim = {}) {
  if (args.front() == "convert" || args.front() == "list") return args;
  args.insert(args.end(), {"--sim-dir", "sim"});
  if (!sim.chips.empty()) args.insert(args.end(), {"--sim-chips", sim.chips});
  return with(args, {"--sim-write-us", std::to_string(sim.writeMicros)});
}

// Runs a batch subcommand in the work area; one on a chip has its chips in
// sim/, and their write cycle takes no time unless sim says otherwise.
inline BinaryRun batchRun(const WorkArea& area, const std::vector<std::string>& args, std::string_view stdinText = {},
                          const SimAdapter& sim = {}) {
  return runBinaryRaw(area.root(), batchArgs(args, sim), stdinText);
}

struct Geometry {
  ChipType chipType;
  int org;
  Organisation mode() const { return org == 16 ? Organisation::Words16 : Organisation::Words8; }
  std::size_t words() const { return chipGeometry(chipType, mode()).lastAddress + 1u; }
  std::string chip() const { return std::string(chipName(chipType)); }
  std::string name() const { return chip() + "x" + std::to_string(org); }
  std::vector<std::string> target() const { return {"--chip", chip(), "--org", std::to_string(org)}; }
  std::string simChips() const { return chip() + ",none"; }
};

// Every chip type in both organisations.
inline std::vector<Geometry> everyGeometry() {
  std::vector<Geometry> geometries;
  for (int number = 1; number <= kChipTypeCount; ++number)
    for (const int org : {8, 16}) geometries.push_back({*chipTypeOfNumber(number), org});
  return geometries;
}

inline std::vector<std::uint16_t> randomWords(const Geometry& geometry) {
  std::mt19937 random(static_cast<unsigned>(chipTypeNumber(geometry.chipType) * 100 + geometry.org));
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
  std::vector<std::string> digits;
  for (const std::uint16_t word : words) digits.push_back(hexWord(word));
  return dataFileText(chipTypeNumber(geometry.chipType), modeNumber(geometry.mode()), digits);
}

}  // namespace testsupport
