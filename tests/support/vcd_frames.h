// The Microwire frames of one socket in a port trace: the DI bits clocked
// while its CS was high, one frame per CS-high stretch, and the instruction
// each frame sends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/vcd_reader.h"

namespace testsupport {

// DI at every CLK rising edge while CS is high, as '0' and '1', per frame.
// A CS-high stretch without a clock (the ready wait after a programming
// instruction) is no frame.
inline std::vector<std::string> framesOf(const VcdDump& dump, int socket) {
  std::vector<std::string> frames;
  for (MicrowireFrame& frame : microwireFrames(dump, socket))
    if (!frame.sent.empty()) frames.push_back(std::move(frame.sent));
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
