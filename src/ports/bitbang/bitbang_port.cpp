#include "ports/bitbang/bitbang_port.h"

#include "platform/error.h"
#include "ports/adapter_wiring.h"

namespace ports {

namespace {

std::uint64_t pinBit(int pin) { return std::uint64_t{1} << pin; }

// The data-register bit of each output line of a socket.
std::uint8_t dataBitOf(const AdapterSocketWiring& socket, Line line) {
  switch (line) {
    case Line::Cs: return socket.cs;
    case Line::Clk: return socket.clk;
    case Line::Di: return socket.di;
    case Line::Org: return socket.org;
    case Line::Do: break;
  }
  return 0;
}

}  // namespace

BitBangPort::BitBangPort(const Wiring& wiring) : wiring_(wiring), outputPins_(pinsCarrying(wiring, false)) {}

std::uint64_t BitBangPort::pinsOfData(std::uint8_t data) const {
  std::uint64_t levels = 0;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    for (const Line line : {Line::Cs, Line::Clk, Line::Di, Line::Org})
      if (wiring_.wired(socket, line) && (data & dataBitOf(kAdapterWiring[socket], line)))
        levels |= pinBit(wiring_.pin(socket, line));
  return levels;
}

// An unwired DO reads high, as the adapter's pull-up makes an empty socket read.
std::uint8_t BitBangPort::statusOfPins(std::uint64_t levels) const {
  std::uint8_t status = 0xFF;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    if (wiring_.wired(socket, Line::Do) && !(levels & pinBit(wiring_.pin(socket, Line::Do))))
      status = static_cast<std::uint8_t>(status & ~kAdapterWiring[socket].doStatus);
  return status;
}

void BitBangPort::writeData(std::uint8_t value) {
  data_ = value;
  if (stopped_) return;
  const std::uint64_t levels = pinsOfData(value);
  if (levelsKnown_ && levels == queuedLevels_) return;
  queuedLevels_ = levels;
  levelsKnown_ = true;
  queueOutputs(levels);
}

// A status read's answer comes last in its transfer; the levels of samples
// taken before it stay for their collect.
std::uint8_t BitBangPort::readStatus() {
  if (stopped_) return statusOfPins(~std::uint64_t{0});
  queueInputRead();
  transfer(inputs_);
  const std::uint64_t levels = inputs_.back();
  inputs_.pop_back();
  return statusOfPins(levels);
}

void BitBangPort::sampleStatus() {
  ++samples_;
  if (!stopped_) queueInputRead();
}

void BitBangPort::collectSamples(std::vector<std::uint8_t>& out) {
  if (!stopped_) transfer(inputs_);
  // Samples the stopped device never answered read all high.
  inputs_.resize(samples_, ~std::uint64_t{0});
  for (const std::uint64_t levels : inputs_) out.push_back(statusOfPins(levels));
  inputs_.clear();
  samples_ = 0;
}

void BitBangPort::flush() {
  if (!stopped_) transfer(inputs_);
}

void BitBangPort::stopAnswering(const std::string& report) {
  stopped_ = true;
  throw platform::Error(report);
}

std::vector<std::string> BitBangPort::unwiredLines(std::uint8_t block) const {
  std::vector<std::string> lines;
  for (const Line line : kShownOrder)
    if (!wiring_.wired(block - 1u, line)) lines.emplace_back(lineLabel(line));
  return lines;
}

}  // namespace ports
