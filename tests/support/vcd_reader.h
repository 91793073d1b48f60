// Reads the value changes of a VCD file of one-bit wires back, for checking traces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct VcdDump {
  std::string timescale;
  std::vector<std::string> wires;  // in the order declared
  // Per wire name: (time, '0' | '1' | 'x'), the initial dump included.
  std::map<std::string, std::vector<std::pair<std::uint64_t, char>>> changes;
  std::vector<std::uint64_t> times;  // every time stamp, in order

  int risingEdges(const std::string& wire) const {
    int edges = 0;
    char level = 'x';
    for (const auto& [time, value] : changes.at(wire)) {
      if (value == '1' && level == '0') ++edges;
      level = value;
    }
    return edges;
  }
};

// The levels of every wire after the changes of one time stamp.
struct VcdStep {
  std::uint64_t time;
  std::map<std::string, char> levels;
};

// The dump as a sequence of steps: one for each time stamp with a change.
inline std::vector<VcdStep> stepsOf(const VcdDump& dump) {
  std::map<std::uint64_t, std::vector<std::pair<std::string, char>>> byTime;
  for (const auto& [wire, changes] : dump.changes)
    for (const auto& [time, level] : changes) byTime[time].emplace_back(wire, level);
  std::vector<VcdStep> steps;
  std::map<std::string, char> levels;
  for (const std::string& wire : dump.wires) levels[wire] = 'x';
  for (const auto& [time, changes] : byTime) {
    for (const auto& [wire, level] : changes) levels[wire] = level;
    steps.push_back({time, levels});
  }
  return steps;
}

// One chip-select frame of a socket as a Microwire decoder samples it: DI at
// each CLK rising edge and DO at each falling edge while CS is high.
struct MicrowireFrame {
  std::string sent;     // '0'/'1' per rising edge
  std::string dataOut;  // '0'/'1'/'x' per falling edge
};

inline std::vector<MicrowireFrame> microwireFrames(const VcdDump& dump, int socket) {
  const std::string n = std::to_string(socket);
  std::vector<MicrowireFrame> frames;
  char cs = 'x', clk = 'x';
  for (const VcdStep& step : stepsOf(dump)) {
    const char nowCs = step.levels.at("cs" + n), nowClk = step.levels.at("clk" + n);
    if (nowCs == '1' && cs != '1') frames.emplace_back();
    if (nowCs == '1' && nowClk != clk && !frames.empty()) {
      if (nowClk == '1') frames.back().sent += step.levels.at("di" + n);
      if (nowClk == '0' && clk == '1') frames.back().dataOut += step.levels.at("do" + n);
    }
    cs = nowCs;
    clk = nowClk;
  }
  return frames;
}

// The DO bits of the word each READ frame of the socket reads, in order:
// the bits the program samples at the frame's end, whatever the trace shows
// of DO before them left out. After the start bit and the opcode a word's
// frame has its address (6 to 9 bits) and its data: 15 to 17 bits for an
// 8-bit word, 22 to 25 for a 16-bit one. A READ cut short after the chip's
// dummy 0 (the probe of its address width, 13 bits at most) reads no word.
inline std::vector<std::string> wordsRead(const VcdDump& dump, int socket) {
  std::vector<std::string> words;
  for (const MicrowireFrame& frame : microwireFrames(dump, socket)) {
    if (frame.sent.rfind("110", 0) != 0 || frame.sent.size() - 3 < 14) continue;
    const std::size_t dataBits = frame.sent.size() - 3 > 17 ? 16 : 8;
    words.push_back(frame.dataOut.substr(frame.dataOut.size() - std::min(dataBits, frame.dataOut.size())));
  }
  return words;
}

// The eight input lines (every wire but DO) after each step that changed one
// of them: the data-register writes a trace shows, without their times.
inline std::vector<std::string> inputLineStates(const VcdDump& dump) {
  std::vector<std::string> states;
  for (const VcdStep& step : stepsOf(dump)) {
    std::string state;
    for (const auto& [wire, level] : step.levels)
      if (wire.rfind("do", 0) != 0) state += level;
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  return states;
}

inline VcdDump readVcd(const std::string& text) {
  VcdDump dump;
  std::map<char, std::string> names;
  std::istringstream in(text);
  std::uint64_t time = 0;
  for (std::string token; in >> token;) {
    if (token == "$timescale") {
      in >> dump.timescale;
    } else if (token == "$var") {
      std::string type, width, code, name;
      in >> type >> width >> code >> name;
      names[code[0]] = name;
      dump.wires.push_back(name);
    } else if (token[0] == '#') {
      time = std::stoull(token.substr(1));
      dump.times.push_back(time);
    } else if (token.size() == 2 && names.contains(token[1]) &&
               (token[0] == '0' || token[0] == '1' || token[0] == 'x')) {
      dump.changes[names[token[1]]].emplace_back(time, token[0]);
    }
  }
  return dump;
}

}  // namespace testsupport
