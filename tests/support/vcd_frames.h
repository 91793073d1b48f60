// The Microwire frames of one socket in a port trace: the DI bits clocked
// while its CS was high, one frame per CS-high stretch, and the instruction
// each frame sends.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/vcd_reader.h"

namespace testsupport {

// DI at every CLK rising edge while CS is high, as '0' and '1', per frame.
// A CS-high stretch without a clock (the ready wait after a programming
// instruction) is no frame.
inline std::vector<std::string> framesOf(const VcdDump& dump, int socket) {
  const std::string suffix = std::to_string(socket);
  struct Change {
    std::uint64_t time;
    int wire;  // 0 cs, 1 clk, 2 di
    char level;
  };
  std::vector<Change> changes;
  const char* wires[] = {"cs", "clk", "di"};
  for (int wire = 0; wire < 3; ++wire)
    for (const auto& [time, level] : dump.changes.at(wires[wire] + suffix)) changes.push_back({time, wire, level});
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.time < b.time; });

  std::vector<std::string> frames;
  char levels[3] = {'x', 'x', 'x'};
  for (std::size_t i = 0; i < changes.size();) {
    const char before[3] = {levels[0], levels[1], levels[2]};
    const std::uint64_t time = changes[i].time;
    for (; i < changes.size() && changes[i].time == time; ++i) levels[changes[i].wire] = changes[i].level;
    if (levels[0] == '1' && before[0] != '1') frames.emplace_back();
    if (levels[0] == '1' && levels[1] == '1' && before[1] == '0') frames.back() += levels[2];
  }
  std::erase(frames, std::string());
  return frames;
}

// "READ", "WRITE", "ERASE", "EWEN", "EWDS", "ERAL" or "WRAL" for a frame of a
// chip with that address width; "" for a frame too short to say.
inline std::string instructionOf(const std::string& frame, int addressBits) {
  const std::size_t start = frame.find('1');
  if (start == std::string::npos || frame.size() < start + 3) return "";
  const std::string opcode = frame.substr(start + 1, 2);
  if (opcode == "10") return "READ";
  if (opcode == "01") return "WRITE";
  if (opcode == "11") return "ERASE";
  if (frame.size() < start + 3 + static_cast<std::size_t>(addressBits)) return "";
  const std::string fixed = frame.substr(start + 3, 2);
  return fixed == "11" ? "EWEN" : fixed == "00" ? "EWDS" : fixed == "10" ? "ERAL" : "WRAL";
}

// The last level of a wire in the trace.
inline char lastLevel(const VcdDump& dump, const std::string& wire) { return dump.changes.at(wire).back().second; }

}  // namespace testsupport
