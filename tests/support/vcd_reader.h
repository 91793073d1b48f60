// Reads the value changes of a VCD file of one-bit wires back, for checking traces.
#pragma once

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
    } else if (token.size() == 2 && names.count(token[1]) && (token[0] == '0' || token[0] == '1' || token[0] == 'x')) {
      dump.changes[names[token[1]]].emplace_back(time, token[0]);
    }
  }
  return dump;
}

}  // namespace testsupport
