#include "ports/bitbang/wiring.h"

#include <cctype>

#include "platform/text.h"

namespace ports {

namespace {

constexpr std::array<std::string_view, kLineCount> kLineNames = {"cs", "clk", "di", "org", "do"};
constexpr std::array<std::string_view, kLineCount> kLineLabels = {"CS", "CLK", "DI", "ORG", "DO"};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The socket and line of a --pins name.
std::optional<std::pair<std::size_t, Line>> wireOfName(std::string_view name) {
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (std::size_t line = 0; line < kLineCount; ++line)
      if (platform::sameIgnoringCase(name, wireName(socket, static_cast<Line>(line))))
        return std::pair(socket, static_cast<Line>(line));
  return std::nullopt;
}

void checkWiring(const Wiring& wiring, const PinSet& pinSet) {
  std::array<std::string, kMaxPins> usedBy;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    int wiredLines = 0;
    for (std::size_t line = 0; line < kLineCount; ++line) {
      const Line which = static_cast<Line>(line);
      const int pin = wiring.pin(socket, which);
      if (pin == kNotWired) continue;
      const std::string wire = wireName(socket, which);
      const std::string pinName = pinSet.nameOfPin(pin);
      if (!usedBy[static_cast<std::size_t>(pin)].empty())
        throw WiringError("pin " + pinName + " carries both " + usedBy[static_cast<std::size_t>(pin)] + " and " + wire +
                          "; give each line a pin of its own");
      usedBy[static_cast<std::size_t>(pin)] = wire;
      const bool input = which == Line::Do;
      if (input ? !pinSet.canInput(pin) : !pinSet.canOutput(pin))
        throw WiringError("pin " + pinName + " cannot be " + (input ? "an input" : "an output") + ", as " + wire +
                          " needs");
      if (which != Line::Org) ++wiredLines;
    }
    if (wiredLines != 0 && wiredLines != 4)
      throw WiringError("socket " + std::to_string(socket + 1) + " needs all of cs" + std::to_string(socket + 1) +
                        ", clk" + std::to_string(socket + 1) + ", di" + std::to_string(socket + 1) + " and do" +
                        std::to_string(socket + 1) + ", or none of them");
  }
  if (!anySocketWired(wiring)) throw WiringError("no socket is wired; give one socket its cs, clk, di and do");
}

}  // namespace

bool anySocketWired(const Wiring& wiring) {
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    if (wiring.wired(socket, Line::Cs)) return true;
  return false;
}

std::uint64_t pinsCarrying(const Wiring& wiring, bool inputs) {
  std::uint64_t pins = 0;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (std::size_t line = 0; line < kLineCount; ++line) {
      const Line which = static_cast<Line>(line);
      if (wiring.wired(socket, which) && (which == Line::Do) == inputs)
        pins |= std::uint64_t{1} << wiring.pin(socket, which);
    }
  return pins;
}

std::string_view lineLabel(Line line) { return kLineLabels[static_cast<std::size_t>(line)]; }

std::string wireName(std::size_t socket, Line line) {
  return std::string(kLineNames[static_cast<std::size_t>(line)]) + std::to_string(socket + 1);
}

Wiring applyPins(const Wiring& base, std::string_view text, const PinSet& pinSet) {
  Wiring wiring = base;
  while (!trimmed(text).empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      throw WiringError("\"" + std::string(item) + "\" is not NAME=PIN (for example cs1=D0)");
    const std::string_view name = trimmed(item.substr(0, equals));
    const std::string_view pinText = trimmed(item.substr(equals + 1));
    const auto wire = wireOfName(name);
    if (!wire)
      throw WiringError("\"" + std::string(name) +
                        "\" names no line; the lines are cs1 clk1 di1 org1 do1 cs2 clk2 di2 "
                        "org2 do2");
    int pin = kNotWired;
    if (!platform::sameIgnoringCase(pinText, "none")) {
      const std::optional<int> found = pinSet.pinOfName(pinText);
      if (!found || *found < 0 || *found >= kMaxPins)
        throw WiringError("\"" + std::string(pinText) + "\" is no pin of this device");
      pin = *found;
    }
    wiring.pins[wire->first][static_cast<std::size_t>(wire->second)] = pin;
  }
  checkWiring(wiring, pinSet);
  return wiring;
}

std::string describeWiring(const Wiring& wiring, const PinSet& pinSet) {
  std::string text;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    text += "socket " + std::to_string(socket + 1) + ":";
    if (!wiring.wired(socket, Line::Cs)) {
      text += " not wired\n";
      continue;
    }
    const char* separator = " ";
    for (const Line line : kShownOrder) {
      text += separator;
      separator = ", ";
      text += lineLabel(line);
      text += wiring.wired(socket, line) ? " " + pinSet.nameOfPin(wiring.pin(socket, line))
                                         : std::string(" not wired (the board fixes the organisation)");
    }
    text += '\n';
  }
  return text;
}

}  // namespace ports
