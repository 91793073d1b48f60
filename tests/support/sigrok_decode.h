// Decoding a port trace as a logic-analyser user does: sigrok-cli with the
// microwire decoder on one socket's lines and the eeprom93xx decoder on top,
// in one run.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// One instruction frame as the eeprom93xx decoder names it.
struct DecodedFrame {
  std::vector<std::string> items;         // "Read word", "Address: 0x0005", "Data: 0x00a5", ... in order
  std::vector<std::pair<int, int>> bits;  // (SI, SO) of each bit after the start bit, from the microwire decoder
};

struct DecodedTrace {
  std::vector<DecodedFrame> frames;
  // What the decoders reported beyond the items: warnings, failures.
  std::string problems;
};

namespace sigrokdetail {

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string hexItem(const char* name, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s: 0x%04x", name, value);
  return text;
}

inline std::optional<unsigned> itemValue(const std::vector<std::string>& items, const std::string& name) {
  for (const std::string& item : items)
    if (item.rfind(name + ": 0x", 0) == 0) return std::stoul(item.substr(name.size() + 4), nullptr, 16);
  return std::nullopt;
}

inline unsigned bitsValue(const std::vector<std::pair<int, int>>& bits, std::size_t first, std::size_t count,
                          bool dataOut) {
  unsigned value = 0;
  for (std::size_t i = first; i < first + count; ++i) value = value << 1 | (dataOut ? bits[i].second : bits[i].first);
  return value;
}

}  // namespace sigrokdetail

// The frames of socket's lines in the VCD file at path, for a chip with
// addressBits and dataBits. scratch: a file the decoder's errors may go to.
//
// The eeprom93xx decoder of libsigrokdecode 0.5.3 (Debian 12) fails on an
// address above 0xFF after printing it (it packs the address into one byte),
// so such a frame lacks its data items; they are completed here from the
// microwire decoder's bits of the same frame, and each such failure is
// accounted for. Anything else the decoders complain about is a problem.
inline DecodedTrace decodeTrace(const std::string& path, int socket, int addressBits, int dataBits,
                                const std::string& scratch) {
  using namespace sigrokdetail;
  const std::string n = std::to_string(socket);
  const std::string command = "sigrok-cli -I vcd -i " + quoted(path) + " -P microwire:cs=cs" + n + ":sk=clk" + n +
                              ":si=di" + n + ":so=do" + n + ",eeprom93xx:addresssize=" + std::to_string(addressBits) +
                              ":wordsize=" + std::to_string(dataBits) +
                              " -A microwire=si-bits:so-bits:warnings,eeprom93xx 2>" + quoted(scratch);
  DecodedTrace trace;
  std::string output;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    if (::pclose(pipe) != 0) trace.problems += "sigrok-cli failed: " + command + "\n";
  } else {
    trace.problems += "cannot run sigrok-cli\n";
  }
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    const std::string source = line.substr(0, colon);
    const std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
    if (source == "microwire-1" && text == "Start bit") {
      trace.frames.emplace_back();
    } else if (trace.frames.empty()) {
      trace.problems += "outside a frame: " + line + "\n";
    } else if (source == "microwire-1" && text.rfind("SI bit: ", 0) == 0) {
      trace.frames.back().bits.emplace_back(text.back() - '0', 0);
    } else if (source == "microwire-1" && text.rfind("SO bit: ", 0) == 0 && !trace.frames.back().bits.empty()) {
      trace.frames.back().bits.back().second = text.back() - '0';
    } else if (source == "eeprom93xx-1") {
      trace.frames.back().items.push_back(text);
    } else {
      trace.problems += line + "\n";
    }
  }

  int highAddresses = 0;
  for (DecodedFrame& frame : trace.frames) {
    const std::optional<unsigned> address = itemValue(frame.items, "Address");
    if (!address || *address <= 0xFF) continue;
    ++highAddresses;
    if (itemValue(frame.items, "Data")) continue;  // a decoder without that fault
    const std::size_t data = 2 + static_cast<std::size_t>(addressBits);
    const std::string op = frame.items.front();  // a copy: items grows below
    if (op == "Write word" && frame.bits.size() >= data + dataBits)
      frame.items.push_back(hexItem("Data", bitsValue(frame.bits, data, dataBits, false)));
    for (std::size_t word = data; op == "Read word" && word + dataBits <= frame.bits.size(); word += dataBits)
      frame.items.push_back(hexItem("Data", bitsValue(frame.bits, word, dataBits, true)));
  }
  std::ifstream errors(scratch);
  const std::string errorText((std::istreambuf_iterator<char>(errors)), {});
  const std::string failed = "decode() failed: ", byteFault = "bytes must be in range(0, 256)";
  int failures = 0, byteFailures = 0;
  for (std::size_t at = 0; (at = errorText.find(failed, at)) != std::string::npos; at += failed.size()) {
    ++failures;
    if (errorText.compare(at + failed.size(), byteFault.size(), byteFault) == 0) ++byteFailures;
  }
  if (failures != byteFailures || (byteFailures != 0 && byteFailures != highAddresses)) trace.problems += errorText;
  return trace;
}

}  // namespace testsupport
