#include "support/ch341a_device.h"

#include <algorithm>
#include <cstdio>

#include "ports/ch341a/ch341a_port.h"

namespace testsupport {

namespace {

// The command set of the device's UIO mode (the WCH CH341 datasheet and its
// DLL's header: one command a packet, the UIO stream 0xAB with its
// sub-commands up to End).
constexpr std::size_t kPacketBytes = 32;  // wMaxPacketSize of both bulk endpoints
constexpr std::uint8_t kUioStream = 0xAB;
constexpr std::uint8_t kSubcommandKind = 0xC0;  // the top two bits say which
constexpr std::uint8_t kIn = 0x00;
constexpr std::uint8_t kDirection = 0x40;
constexpr std::uint8_t kOut = 0x80;
constexpr std::uint8_t kDelay = 0xC0;  // | microseconds
constexpr std::uint8_t kEnd = 0x20;
constexpr std::uint8_t kSixPins = 0x3F;  // D0-D5 can be outputs

// The device's time: a UIO sub-command takes about 0.75 us, as published
// measurements of the UIO stream show; a delay sub-command takes the
// microseconds its bits 5-0 give (WCH's CH341DLL header), and no more.

std::string hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace

// 12 Mbit/s, 13 bytes of protocol around each bulk packet's data.
std::uint64_t fullSpeedBulkNanos(std::size_t dataBytes) {
  constexpr std::uint64_t kBulkOverheadBytes = 13;
  constexpr std::uint64_t kBitsPerMicrosecond = 12;
  return (dataBytes + kBulkOverheadBytes) * 8 * 1000 / kBitsPerMicrosecond;
}

Ch341aDevice::Ch341aDevice(sim::Adapter& adapter, const ports::Wiring& wiring)
    : adapter_(adapter), board_(adapter, wiring) {
  if (wiring.wired(0, ports::Line::Cs)) csPin_ = static_cast<std::uint8_t>(1u << wiring.pin(0, ports::Line::Cs));
  if (wiring.wired(0, ports::Line::Clk)) clkPin_ = static_cast<std::uint8_t>(1u << wiring.pin(0, ports::Line::Clk));
  // Every pin is an input until the host drives it (the CH341A datasheet):
  // the board's pull-ups have held the lines high since power-up.
  board_.powerUp(pinLevels_);
}

// As a CH341A in its EPP/I2C/SPI mode reports them (bcdDevice 3.04, no
// strings, a vendor-specific device), except bcdUSB: 2.00 rather than the
// chip's 1.10, which changes nothing at full speed.
std::vector<std::uint8_t> Ch341aDevice::deviceDescriptor() const {
  return {18,   0x01, 0x00, 0x02,  // bcdUSB 2.00
          0xFF, 0x00, 0x02,        // class, subclass, protocol
          8,                       // bMaxPacketSize0
          0x86, 0x1A, 0x12, 0x55,  // 1a86:5512
          0x04, 0x03,              // bcdDevice 3.04
          0,    0,    0,           // no manufacturer, product or serial number
          1};
}

std::vector<std::uint8_t> Ch341aDevice::configurationDescriptor() const {
  return {9,
          0x02,
          39,
          0,
          1,
          1,
          0,
          0x80,
          48,  // one interface, bus powered, 96 mA
          9,
          0x04,
          0,
          0,
          3,
          0xFF,
          0x01,
          0x02,
          0,  // interface 0: three endpoints, vendor-specific
          7,
          0x05,
          kBulkIn,
          0x02,
          kPacketBytes,
          0,
          0,
          7,
          0x05,
          kBulkOut,
          0x02,
          kPacketBytes,
          0,
          0,
          7,
          0x05,
          kInterruptIn,
          0x03,
          8,
          0,
          1};
}

std::optional<std::vector<std::uint8_t>> Ch341aDevice::stringDescriptor(std::uint8_t) const { return std::nullopt; }

std::optional<std::vector<std::uint8_t>> Ch341aDevice::control(const UsbSetup& setup,
                                                               const std::vector<std::uint8_t>&) {
  protocolError("a control request " + hex(setup.request) + " of type " + hex(setup.requestType));
  return std::nullopt;
}

bool Ch341aDevice::bulkOut(std::uint8_t endpoint, const std::vector<std::uint8_t>& data) {
  if (endpoint != kBulkOut) {
    protocolError("an OUT transfer to endpoint " + hex(endpoint));
    return true;
  }
  if (holdOff_ && !replies_.empty()) return false;
  if (data.empty()) protocolError("an empty packet");
  for (std::size_t first = 0; first < data.size(); first += kPacketBytes) {
    const std::size_t size = std::min(kPacketBytes, data.size() - first);
    adapter_.elapse(fullSpeedBulkNanos(size));
    runPacket(data.data() + first, size);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> Ch341aDevice::bulkIn(std::uint8_t endpoint, std::size_t length) {
  if (endpoint != kBulkIn) {
    if (endpoint != kInterruptIn) protocolError("an IN transfer from endpoint " + hex(endpoint));
    return std::nullopt;
  }
  if (replies_.empty()) return std::nullopt;
  std::vector<std::uint8_t> levels = std::move(replies_.front().levels);
  replies_.pop_front();
  if (levels.size() > length) {
    protocolError("an IN transfer of " + std::to_string(length) + " bytes for " + std::to_string(levels.size()));
    levels.resize(length);
  }
  return levels;
}

void Ch341aDevice::protocolError(std::string text) {
  if (tellProtocolErrors_) std::fprintf(stderr, "CH341A device: %s\n", text.c_str());
  errors_.push_back(std::move(text));
}

std::optional<Ch341aDevice::UnreadReply> Ch341aDevice::unreadReply() const {
  if (replies_.empty()) return std::nullopt;
  return UnreadReply{replies_.front().levels.size(), replies_.front().readyAtNanos};
}

void Ch341aDevice::runPacket(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return;
  if (bytes[0] != kUioStream) {
    protocolError("a packet starting " + hex(bytes[0]) + ", not the UIO stream command");
    return;
  }
  std::vector<std::uint8_t> answer;
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t subcommand = bytes[i];
    if (subcommand == kEnd) {
      if (i + 1 != size) protocolError("bytes after End in a packet");
      break;
    }
    if ((subcommand & kSubcommandKind) != kDelay) adapter_.elapse(subcommandNanos_);
    switch (subcommand & kSubcommandKind) {
      case kDirection:
        direction_ = subcommand & kSixPins;
        if (!levelsFirstDriven_ && direction_) levelsFirstDriven_ = latch_ & direction_;
        if (direction_ & board_.doPins())
          protocolError("a DO pin made an output by " + hex(subcommand) + ", driving against the chip");
        driveBoard();
        break;
      case kOut:
        latch_ = subcommand & kSixPins;
        driveBoard();
        break;
      case kDelay: adapter_.elapse(static_cast<std::uint64_t>(subcommand & kSixPins) * delayNanosPerMicro_); break;
      default:
        if (subcommand != kIn) {
          protocolError("an unknown sub-command " + hex(subcommand));
          break;
        }
        ++pinReads_;
        answer.push_back(readPins());
        break;
    }
  }
  if (!answer.empty()) replies_.push_back({std::move(answer), adapter_.nowNanos()});
}

// An output pin shows its latch, a DO pin what the chip drives on it (or the
// pull-up), every other input pin its pull-up.
std::uint8_t Ch341aDevice::readPins() {
  const std::uint8_t doPins = static_cast<std::uint8_t>(board_.doPins());
  const std::uint8_t doLevels = static_cast<std::uint8_t>(board_.readDo());
  const std::uint8_t inputs = static_cast<std::uint8_t>(~direction_);
  return static_cast<std::uint8_t>((latch_ & direction_) | (inputs & ~doPins) | (inputs & doPins & doLevels));
}

// The board's lines on input pins float to their pull-ups.
void Ch341aDevice::driveBoard() {
  const auto levels = static_cast<std::uint8_t>((latch_ & direction_) | ~direction_);
  if ((levels & ~pinLevels_ & clkPin_) && (levels & csPin_)) ++chipClockCycles_;
  pinLevels_ = levels;
  board_.drive(levels);
}

std::unique_ptr<UsbDevice> makeServedCh341a(sim::Adapter& adapter) {
  const ports::Wiring wiring =
      ports::applyPins(ports::Ch341aPort::defaultWiring(), kServedSecondSocketPins, ports::Ch341aPort::pinSet());
  auto device = std::make_unique<Ch341aDevice>(adapter, wiring);
  device->holdOffWhileAReplyIsUnread();
  device->tellProtocolErrors();
  return device;
}

}  // namespace testsupport
