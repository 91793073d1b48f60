#include "support/ftdi_device.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ports/ftdi/ftdi_port.h"

namespace testsupport {

namespace {

// Nanoseconds of the MPSSE's 60 MHz master clock (FT232H datasheet), as a
// fraction: 50/3 ns a cycle.
constexpr std::uint64_t kNanosPerThreeCycles = 50;
// A USB 2.0 high-speed bus carries an answer to the host in the next
// 125 us microframe. A write needs no such wait: one microframe carries
// several bulk packets, so the commands of a write may follow those of the
// one before it at once.
constexpr std::uint64_t kMicroframeNanos = 125'000;
constexpr std::uint64_t kNanosPerMilli = 1'000'000;
// The chip sends what it holds once a full packet is waiting (AN232B-04).
constexpr std::size_t kPacketPayload = FtdiDevice::kPacketBytes - FtdiDevice::kStatusBytes;
// The status bytes of every IN packet (AN232B-04; the kernel's ftdi_sio.h
// has their bits): modem status with its bit 0 always set, and a line
// status of an idle transmitter (holding register and shifter empty).
constexpr std::uint8_t kModemStatus[FtdiDevice::kStatusBytes] = {0x01, 0x60};

// FTDI's vendor requests, as the kernel's ftdi_sio.h and libftdi1 name them.
enum Request : std::uint8_t {
  kReset = 0x00,  // value 0: the whole channel, 1: purge what the host sent, 2: what waits for the host
  kModemControl = 0x01,
  kFlowControl = 0x02,
  kBaudRate = 0x03,
  kDataCharacteristics = 0x04,
  kSetLatencyTimer = 0x09,
  kGetLatencyTimer = 0x0A,
  kSetBitMode = 0x0B,  // value: pin mask, mode in the high byte
  kReadPins = 0x0C,
  kReadEeprom = 0x90,  // index: word address
};
constexpr std::uint8_t kVendorRequestType = 0x40;
constexpr std::uint8_t kRequestTypeMask = 0x60;
constexpr std::uint8_t kMpsseMode = 0x02;

struct ChipFacts {
  std::uint16_t product;
  std::uint16_t release;  // bcdDevice, which tells libftdi1 and ftdi_sio the chip
  const char* name;       // the product string of a chip without EEPROM contents
  std::size_t channels;
  std::size_t answerBuffer;  // the device-to-host buffer of a channel
};

// From each chip's datasheet: FT232H 1 KiB, FT2232H 4 KiB and FT4232H
// 2 KiB per channel.
const ChipFacts& factsOf(FtdiDevice::Chip chip) {
  static const ChipFacts ft232h{0x6014, 0x0900, "Single RS232-HS", 1, 1024};
  static const ChipFacts ft2232h{0x6010, 0x0700, "Dual RS232-HS", 2, 4096};
  static const ChipFacts ft4232h{0x6011, 0x0800, "Quad RS232-HS", 4, 2048};
  switch (chip) {
    case FtdiDevice::Chip::Ft232h: return ft232h;
    case FtdiDevice::Chip::Ft2232h: return ft2232h;
    case FtdiDevice::Chip::Ft4232h: return ft4232h;
  }
  return ft232h;
}

std::uint8_t lowByte(unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t highByte(unsigned value) { return static_cast<std::uint8_t>(value >> 8 & 0xFF); }

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

FtdiDevice::FtdiDevice(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip, std::string serial)
    : adapter_(adapter),
      board_(adapter, wiring),
      wiring_(wiring),
      chip_(chip),
      serial_(std::move(serial)),
      channels_(factsOf(chip).channels) {
  board_.powerUp(shownLevels());
}

std::vector<std::uint8_t> FtdiDevice::deviceDescriptor() const {
  const ChipFacts& facts = factsOf(chip_);
  return {18,
          0x01,
          0x00,
          0x02,
          0x00,
          0x00,
          0x00,
          64,
          lowByte(kVendor),
          highByte(kVendor),
          lowByte(facts.product),
          highByte(facts.product),
          lowByte(facts.release),
          highByte(facts.release),
          1,
          2,
          3,
          1};
}

// One configuration, bus powered at 90 mA; a vendor-specific interface per
// channel with its IN and OUT endpoint, each naming the product string.
std::vector<std::uint8_t> FtdiDevice::configurationDescriptor() const {
  const std::size_t channels = channelCount();
  const std::size_t total = 9 + channels * (9 + 2 * 7);
  std::vector<std::uint8_t> bytes = {9,
                                     0x02,
                                     lowByte(static_cast<unsigned>(total)),
                                     highByte(static_cast<unsigned>(total)),
                                     static_cast<std::uint8_t>(channels),
                                     1,
                                     0,
                                     0x80,
                                     45};
  for (std::size_t channel = 0; channel < channels; ++channel) {
    const auto number = static_cast<std::uint8_t>(channel);
    bytes.insert(bytes.end(), {9, 0x04, number, 0, 2, 0xFF, 0xFF, 0xFF, 2});
    for (const std::uint8_t endpoint :
         {static_cast<std::uint8_t>(0x81 + 2 * number), static_cast<std::uint8_t>(0x02 + 2 * number)})
      bytes.insert(bytes.end(), {7, 0x05, endpoint, 0x02, lowByte(kPacketBytes), highByte(kPacketBytes), 0});
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> FtdiDevice::stringDescriptor(std::uint8_t index) const {
  switch (index) {
    case 0: return std::vector<std::uint8_t>{4, 0x03, 0x09, 0x04};  // US English
    case 1: return usbStringDescriptor("FTDI");
    case 2: return usbStringDescriptor(factsOf(chip_).name);
    case 3: return usbStringDescriptor(serial_);
  }
  return std::nullopt;
}

std::size_t FtdiDevice::channelCount() const { return channels_.size(); }

std::optional<std::size_t> FtdiDevice::channelOfEndpoint(std::uint8_t endpoint) const {
  const std::size_t number = endpoint & 0x0F;
  const bool in = endpoint & 0x80;
  if (number == 0 || (number % 2 == 1) != in) return std::nullopt;
  const std::size_t channel = (number - 1) / 2;
  if (channel >= channelCount()) return std::nullopt;
  return channel;
}

// The low byte of index names the channel: 1 for A, 2 for B...; a
// single-channel chip also takes 0, as ftdi_sio sends it.
std::optional<std::vector<std::uint8_t>> FtdiDevice::control(const UsbSetup& setup, const std::vector<std::uint8_t>&) {
  if ((setup.requestType & kRequestTypeMask) != kVendorRequestType) return std::nullopt;
  const std::size_t channel = setup.request == kReadEeprom ? 0 : std::max<std::size_t>(lowByte(setup.index), 1) - 1;
  if (channel >= channelCount()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> answer = vendorRequest(setup, channels_[channel]);
  if (answer && answer->size() > setup.length) answer->resize(setup.length);
  return answer;
}

std::optional<std::vector<std::uint8_t>> FtdiDevice::vendorRequest(const UsbSetup& setup, Channel& channel) {
  const bool channelA = &channel == &channels_.front();
  const bool toHost = setup.request == kGetLatencyTimer || setup.request == kReadPins || setup.request == kReadEeprom;
  if (setup.toHost() != toHost) return std::nullopt;
  switch (setup.request) {
    case kReset:
      if (!channelA) return std::vector<std::uint8_t>{};
      if (setup.value == 0 || setup.value == 1) pending_.clear();
      if (setup.value == 0 || setup.value == 2) {
        answers_.clear();
        held_.clear();
      }
      if (setup.value > 2) return std::nullopt;
      return std::vector<std::uint8_t>{};
    case kModemControl:
    case kFlowControl:
    case kBaudRate:
    case kDataCharacteristics: return std::vector<std::uint8_t>{};
    case kSetLatencyTimer: channel.latencyMillis = lowByte(setup.value); return std::vector<std::uint8_t>{};
    case kGetLatencyTimer: return std::vector<std::uint8_t>{channel.latencyMillis};
    case kSetBitMode: setBitMode(channel, highByte(setup.value)); return std::vector<std::uint8_t>{};
    case kReadPins: return std::vector<std::uint8_t>{channelA ? readPins(false) : std::uint8_t{0xFF}};
    case kReadEeprom: return std::vector<std::uint8_t>{0xFF, 0xFF};  // no EEPROM contents: every word blank
  }
  return std::nullopt;
}

void FtdiDevice::setBitMode(Channel& channel, std::uint8_t mode) {
  channel.bitMode = mode;
  if (&channel != &channels_.front() || mode != 0) return;
  // Every pin an input again. The MPSSE's clocking settings are not said
  // to change (AN_108), so three-phase clocking stays as the last program
  // left it; divide-by-5 is on again for the FT2232D's sake.
  drive(levels_, 0);
  divideBy5_ = true;
}

bool FtdiDevice::mpsse() const { return channels_.front().bitMode == kMpsseMode; }

// Channel A's commands go to the MPSSE in its mode; every other byte goes
// to a serial side with nothing on its pins.
bool FtdiDevice::bulkOut(std::uint8_t endpoint, const std::vector<std::uint8_t>& data) {
  const std::optional<std::size_t> channel = channelOfEndpoint(endpoint);
  if (!channel) return false;
  if (*channel != 0 || !mpsse()) return true;
  decode(data.data(), data.size());
  // Past its buffer the engine stops taking commands until the host
  // reads, and a host that reads only after the write waits in vain.
  if (answerBytesWaiting() > answerBufferBytes()) {
    note("answer buffer overflow");
    return false;
  }
  return true;
}

// What the channel has pushed out, or else what it holds once its latency
// timer runs out, in packets that each start with the status bytes; with
// nothing at all, the status bytes alone when the timer runs out.
std::optional<std::vector<std::uint8_t>> FtdiDevice::bulkIn(std::uint8_t endpoint, std::size_t length) {
  const std::optional<std::size_t> channel = channelOfEndpoint(endpoint);
  if (!channel || length < kStatusBytes) return std::nullopt;
  const std::uint64_t latencyNanos = channels_[*channel].latencyMillis * kNanosPerMilli;
  if (*channel != 0 || answers_.empty()) {
    adapter_.elapse(latencyNanos);
    if (*channel == 0 && !held_.empty()) {
      ++latencyWaits_;
      answers_.swap(held_);
    }
  }
  if (*channel != 0 || answers_.empty())
    return std::vector<std::uint8_t>(std::begin(kModemStatus), std::end(kModemStatus));
  waitForMicroframe();
  std::vector<std::uint8_t> sent;
  std::size_t taken = 0;
  std::size_t payload = 0;
  do {
    sent.insert(sent.end(), std::begin(kModemStatus), std::end(kModemStatus));
    payload = std::min({kPacketPayload, answers_.size() - taken, length - sent.size()});
    sent.insert(sent.end(), answers_.begin() + static_cast<std::ptrdiff_t>(taken),
                answers_.begin() + static_cast<std::ptrdiff_t>(taken + payload));
    taken += payload;
  } while (payload == kPacketPayload && taken < answers_.size() && sent.size() + kStatusBytes < length);
  answers_.erase(answers_.begin(), answers_.begin() + static_cast<std::ptrdiff_t>(taken));
  return sent;
}

std::size_t FtdiDevice::answerBufferBytes() const { return factsOf(chip_).answerBuffer; }

// AN_108, "set clock divisor": 60 MHz / ((1 + divisor) * 2), or 12 MHz
// with divide-by-5 on, as it is after a reset for the FT2232D's sake.
// Master cycles of half a CLK period at the divisor set.
std::uint64_t FtdiDevice::halfPeriodCycles() const {
  return static_cast<std::uint64_t>(divisor_ + 1) * (divideBy5_ ? 5 : 1);
}

double FtdiDevice::clockKhz() const { return (divideBy5_ ? 12'000.0 : 60'000.0) / ((1.0 + divisor_) * 2); }

void FtdiDevice::elapseCycles(std::uint64_t count) {
  const std::uint64_t before = cycles_ * kNanosPerThreeCycles / 3;
  cycles_ += count;
  adapter_.elapse(cycles_ * kNanosPerThreeCycles / 3 - before);
}

void FtdiDevice::waitForMicroframe() {
  const std::uint64_t now = adapter_.nowNanos();
  adapter_.elapse((kMicroframeNanos - now % kMicroframeNanos) % kMicroframeNanos);
}

// Outputs show what they drive, inputs high through the pins' own pull-ups
// (FT232H datasheet, pin descriptions).
std::uint16_t FtdiDevice::shownLevels() const {
  return static_cast<std::uint16_t>((levels_ & directions_) | ~directions_);
}

// The pins as the chips see them, with the shortest high, low and
// deselected times of each socket's CLK and CS noted.
void FtdiDevice::drive(std::uint16_t levels, std::uint16_t directions) {
  const std::uint16_t before = shownLevels();
  levels_ = levels;
  directions_ = directions;
  const std::uint16_t now = shownLevels();
  if (now == before) return;
  const std::uint64_t at = adapter_.nowNanos();
  for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket) {
    if (!wiring_.wired(socket, ports::Line::Cs)) continue;
    const int clk = wiring_.pin(socket, ports::Line::Clk);
    const int cs = wiring_.pin(socket, ports::Line::Cs);
    const bool csHigh = now >> cs & 1;
    if ((before ^ now) >> clk & 1) {
      std::uint64_t& shortest = (now >> clk & 1) ? timing_.clockLow : timing_.clockHigh;
      if (csHigh) shortest = std::min(shortest, at - clockEdgeAt_[socket]);
      clockEdgeAt_[socket] = at;
      if (now >> clk & 1) risingEdgeAt_[socket] = at;
    }
    if ((before ^ now) >> cs & 1) {
      if (csHigh) {
        timing_.csLow = std::min(timing_.csLow, at - csFellAt_[socket]);
        if (!std::exchange(csRose_[socket], true))
          timing_.firstCsLow = std::min(timing_.firstCsLow, at - csFellAt_[socket]);
        risingEdgeAt_[socket] = at;
      } else {
        csFellAt_[socket] = at;
      }
    }
  }
  board_.drive(now);
}

// A read of DO: how long after the last rising edge of a selected socket.
void FtdiDevice::noteDoRead() {
  const std::uint64_t at = adapter_.nowNanos();
  for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket)
    if (wiring_.wired(socket, ports::Line::Cs) && shownLevels() >> wiring_.pin(socket, ports::Line::Cs) & 1)
      timing_.readAfterRise = std::min(timing_.readAfterRise, at - risingEdgeAt_[socket]);
}

// A read of one byte of pins: outputs read what they drive, DO pins what the
// chips drive, every other input reads high through the pin's pull-up.
std::uint8_t FtdiDevice::readPins(bool high) {
  noteDoRead();
  const int shift = high ? 8 : 0;
  const std::uint64_t doLevels = board_.readDo();
  const std::uint64_t doPins = board_.doPins();
  std::uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int pin = shift + bit;
    bool level;
    if (directions_ >> pin & 1)
      level = levels_ >> pin & 1;
    else
      level = (doPins >> pin & 1) ? (doLevels >> pin & 1) != 0 : true;
    if (level) value = static_cast<std::uint8_t>(value | 1u << bit);
  }
  return value;
}

void FtdiDevice::setPins(bool high, std::uint8_t value, std::uint8_t directions) {
  const int shift = high ? 8 : 0;
  const std::uint16_t mask = static_cast<std::uint16_t>(0xFF << shift);
  drive(static_cast<std::uint16_t>((levels_ & ~mask) | (value << shift)),
        static_cast<std::uint16_t>((directions_ & ~mask) | (directions << shift)));
}

// AN_108, "data shifting commands": the opcode's bits say which edges
// move data. Bit 0: data out changes on the falling edge (else rising);
// bit 2: data in is sampled on the falling edge (else rising); bit 3 LSB
// first; bit 4 data out on AD1; bit 5 data in from AD2. CLK (AD0) starts
// low; each bit is half a period low, then half high, with three-phase
// clocking (0x8C) a further half low. A bit read MSB first is shifted in
// at bit 0, the earlier contents moving up.
void FtdiDevice::clockData(std::uint8_t command, std::size_t bits, const std::uint8_t* data) {
  const bool outOnFall = command & 0x01, inOnFall = command & 0x04, lsbFirst = command & 0x08;
  const bool writes = command & 0x10, reads = command & 0x20;
  const std::uint64_t halfCycles = halfPeriodCycles();
  const std::uint16_t clk = 1u << 0, dataOut = 1u << 1, dataIn = 1u << 2;
  clockedBits_ += static_cast<int>(bits);
  for (std::size_t bit = 0; bit < bits; ++bit) {
    const std::uint8_t byte = writes ? data[bit / 8] : 0;
    const int index = static_cast<int>(bit % 8);
    const bool out = lsbFirst ? (byte >> index & 1) : (byte >> (7 - index) & 1);
    const auto withOut = [&](std::uint16_t levels) {
      return static_cast<std::uint16_t>(out ? levels | dataOut : levels & ~dataOut);
    };
    if (writes && outOnFall) drive(withOut(levels_));
    elapseCycles(halfCycles);
    bool in = false;
    if (reads && !inOnFall) in = (readPins(false) & dataIn) != 0;  // sampled as the edge comes
    drive(static_cast<std::uint16_t>((writes && !outOnFall ? withOut(levels_) : levels_) | clk));
    elapseCycles(halfCycles);
    if (reads && inOnFall) in = (readPins(false) & dataIn) != 0;
    drive(static_cast<std::uint16_t>(levels_ & ~clk));
    if (threePhase_) elapseCycles(halfCycles);
    if (reads) {
      shiftRegister_ = lsbFirst ? static_cast<std::uint8_t>(shiftRegister_ >> 1 | (in ? 0x80 : 0))
                                : static_cast<std::uint8_t>(shiftRegister_ << 1 | (in ? 1 : 0));
      if (bit % 8 == 7) held_.push_back(shiftRegister_);
    }
  }
  if (reads && bits % 8 != 0) held_.push_back(shiftRegister_);
}

// AN_108, "clock for n bits (n x 8 bits) with no data transfer": CLK
// pulses as for the bits of a clocked command, the data pins left alone.
void FtdiDevice::pulseClock(std::size_t pulses) {
  const std::uint64_t halfCycles = halfPeriodCycles();
  const std::uint16_t clk = 1u << 0;
  for (std::size_t pulse = 0; pulse < pulses; ++pulse) {
    elapseCycles(halfCycles);
    drive(static_cast<std::uint16_t>(levels_ | clk));
    elapseCycles(halfCycles);
    drive(static_cast<std::uint16_t>(levels_ & ~clk));
    if (threePhase_) elapseCycles(halfCycles);
  }
}

// The MPSSE commands of FTDI's AN_108, with the bytes each takes after
// its opcode; each takes a master cycle per byte besides what it clocks.
void FtdiDevice::decode(const std::uint8_t* bytes, std::size_t size) {
  pending_.insert(pending_.end(), bytes, bytes + size);
  std::size_t at = 0;
  const bool hasHighByte = chip_ != Chip::Ft4232h;
  while (at < pending_.size()) {
    const std::uint8_t command = pending_[at];
    const bool dataCommand = command >= 0x10 && command < 0x40 && (command & 0x30) != 0;
    const bool bitMode = command & 0x02;
    std::size_t length = 1;
    switch (command) {
      case 0x80:
      case 0x82:
      case 0x86:  // clock divisor, two bytes
      case 0x8F:  // clock pulses, a count of eight, two bytes
        length = 3;
        break;
      case 0x8E:  // clock pulses, one byte
        length = 2;
        break;
    }
    std::size_t clocked = 0;
    if (dataCommand) {
      // Bits: a length byte (bits - 1) and one data byte when writing;
      // bytes: two length bytes (bytes - 1, low first), then the data.
      const std::size_t lengthBytes = bitMode ? 1 : 2;
      if (at + 1 + lengthBytes > pending_.size()) break;
      const std::size_t count =
          bitMode ? std::size_t{pending_[at + 1]} + 1 : (pending_[at + 1] | std::size_t{pending_[at + 2]} << 8) + 1;
      clocked = bitMode ? std::min<std::size_t>(count, 8) : count * 8;
      length = 1 + lengthBytes + ((command & 0x10) ? (bitMode ? 1 : count) : 0);
    }
    if (at + length > pending_.size()) break;
    commandBytes_ += length;
    const std::uint64_t commandCycles = commandBytes_ / commandBytesPerCycle_;
    elapseCycles(commandCycles - std::exchange(commandCycles_, commandCycles));
    const std::uint8_t* arguments = &pending_[at + 1];
    if (dataCommand) {
      clockData(command, clocked, arguments + (bitMode ? 1 : 2));
      at += length;
      continue;
    }
    switch (command) {
      case 0x80: setPins(false, arguments[0], arguments[1]); break;
      case 0x81: held_.push_back(readPins(false)); break;
      case 0x82:
        if (!hasHighByte) goto bad;
        setPins(true, arguments[0], arguments[1]);
        break;
      case 0x83:
        if (!hasHighByte) goto bad;
        held_.push_back(readPins(true));
        break;
      case 0x87:
        answers_.insert(answers_.end(), held_.begin(), held_.end());
        held_.clear();
        break;
      case 0x84: note("loopback on"); break;
      case 0x86: divisor_ = arguments[0] | unsigned{arguments[1]} << 8; break;
      case 0x8A: divideBy5_ = false; break;
      case 0x8B: divideBy5_ = true; break;
      case 0x8C: threePhase_ = true; break;
      case 0x8D: threePhase_ = false; break;
      case 0x8E: pulseClock(std::size_t{arguments[0]} % 8 + 1); break;
      case 0x8F: pulseClock(((arguments[0] | std::size_t{arguments[1]} << 8) + 1) * 8); break;
      case 0x85:
      case 0x96:
      case 0x97: break;
      default:
      bad:
        // The engine answers a command it does not know with 0xFA and the command.
        note("bad command " + hex(command, 2));
        held_.insert(held_.end(), {0xFA, command});
        break;
    }
    // A full packet goes to the host without waiting (AN232B-04).
    if (held_.size() >= kPacketPayload) {
      answers_.insert(answers_.end(), held_.begin(), held_.end());
      held_.clear();
    }
    at += length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::unique_ptr<UsbDevice> makeServedFt2232h(sim::Adapter& adapter) {
  return std::make_unique<FtdiDevice>(adapter, ports::FtdiPort::defaultWiring(), FtdiDevice::Chip::Ft2232h, "FT2232H1");
}

std::unique_ptr<UsbDevice> makeServedFt232h(sim::Adapter& adapter) {
  return std::make_unique<FtdiDevice>(adapter, ports::FtdiPort::defaultWiring(), FtdiDevice::Chip::Ft232h, "FT232H01");
}

}  // namespace testsupport
