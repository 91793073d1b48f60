#include "support/fake_ftdi.h"

#include <ftdi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace testsupport {

namespace {

FakeFtdi* plugged = nullptr;

constexpr int kVendor = 0x0403;

// Nanoseconds of the MPSSE's 60 MHz master clock (FT232H datasheet), as a
// fraction: 50/3 ns a cycle.
constexpr std::uint64_t kNanosPerThreeCycles = 50;
// AN_108 gives no time for a command; the fastest plausible is that the
// command processor takes one byte of its buffer per master cycle, unless
// a test makes it faster still.
// A USB 2.0 high-speed bus carries an answer to the host in the next
// 125 us microframe. A write needs no such wait: one microframe carries
// several bulk packets, so the commands of a write may follow those of the
// one before it at once.
constexpr std::uint64_t kMicroframeNanos = 125'000;
// Answers not pushed out by "send immediate" wait for the latency timer,
// 16 ms unless set (AN232B-04, data throughput, latency and handshaking).
constexpr std::uint64_t kLatencyTimerNanos = 16'000'000;
// The chip sends what it holds once a full high-speed packet is waiting:
// 512 bytes, two of them modem status (AN232B-04).
constexpr std::size_t kPacketPayload = 510;

int productOf(FakeFtdi::Chip chip) {
  switch (chip) {
    case FakeFtdi::Chip::Ft232h: return 0x6014;
    case FakeFtdi::Chip::Ft2232h: return 0x6010;
    case FakeFtdi::Chip::Ft4232h: return 0x6011;
  }
  return 0;
}

ftdi_chip_type typeOf(FakeFtdi::Chip chip) {
  switch (chip) {
    case FakeFtdi::Chip::Ft232h: return TYPE_232H;
    case FakeFtdi::Chip::Ft2232h: return TYPE_2232H;
    case FakeFtdi::Chip::Ft4232h: return TYPE_4232H;
  }
  return TYPE_BM;
}

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

int failWith(ftdi_context* context, int code, const char* text) {
  context->error_str = text;
  return code;
}

}  // namespace

FakeFtdi::FakeFtdi(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip, std::string serial)
    : adapter_(adapter), board_(adapter, wiring), wiring_(wiring), chip_(chip), serial_(std::move(serial)) {
  plugged = this;
  board_.powerUp(shownLevels());
}

// The device-to-host buffer of each chip's datasheet: FT232H 1 KiB,
// FT2232H 4 KiB and FT4232H 2 KiB per channel.
std::size_t FakeFtdi::answerBufferBytes() const {
  switch (chip_) {
    case Chip::Ft232h: return 1024;
    case Chip::Ft2232h: return 4096;
    case Chip::Ft4232h: return 2048;
  }
  return 0;
}

// AN_108, "set clock divisor": 60 MHz / ((1 + divisor) * 2), or 12 MHz
// with divide-by-5 on, as it is after a reset for the FT2232D's sake.
double FakeFtdi::clockKhz() const { return (divideBy5_ ? 12'000.0 : 60'000.0) / ((1.0 + divisor_) * 2); }

void FakeFtdi::elapseCycles(std::uint64_t count) {
  const std::uint64_t before = cycles_ * kNanosPerThreeCycles / 3;
  cycles_ += count;
  adapter_.elapse(cycles_ * kNanosPerThreeCycles / 3 - before);
}

void FakeFtdi::waitForMicroframe() {
  const std::uint64_t now = adapter_.nowNanos();
  adapter_.elapse((kMicroframeNanos - now % kMicroframeNanos) % kMicroframeNanos);
}

// Outputs show what they drive, inputs high through the pins' own pull-ups
// (FT232H datasheet, pin descriptions).
std::uint16_t FakeFtdi::shownLevels() const { return static_cast<std::uint16_t>((levels_ & directions_) | ~directions_); }

// The pins as the chips see them, with the shortest high, low and
// deselected times of each socket's CLK and CS noted.
void FakeFtdi::drive(std::uint16_t levels, std::uint16_t directions) {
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
        if (!std::exchange(csRose_[socket], true)) timing_.firstCsLow = std::min(timing_.firstCsLow, at - csFellAt_[socket]);
        risingEdgeAt_[socket] = at;
      } else {
        csFellAt_[socket] = at;
      }
    }
  }
  board_.drive(now);
}

// A read of DO: how long after the last rising edge of a selected socket.
void FakeFtdi::noteDoRead() {
  const std::uint64_t at = adapter_.nowNanos();
  for (std::size_t socket = 0; socket < ports::kSocketCount; ++socket)
    if (wiring_.wired(socket, ports::Line::Cs) && shownLevels() >> wiring_.pin(socket, ports::Line::Cs) & 1)
      timing_.readAfterRise = std::min(timing_.readAfterRise, at - risingEdgeAt_[socket]);
}

FakeFtdi::~FakeFtdi() {
  if (plugged == this) plugged = nullptr;
}

// A read of one byte of pins: outputs read what they drive, DO pins what the
// chips drive, every other input reads high through the pin's pull-up.
std::uint8_t FakeFtdi::readPins(bool high) {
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

void FakeFtdi::setPins(bool high, std::uint8_t value, std::uint8_t directions) {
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
void FakeFtdi::clockData(std::uint8_t command, std::size_t bits, const std::uint8_t* data) {
  const bool outOnFall = command & 0x01, inOnFall = command & 0x04, lsbFirst = command & 0x08;
  const bool writes = command & 0x10, reads = command & 0x20;
  const std::uint64_t halfCycles = static_cast<std::uint64_t>(divisor_ + 1) * (divideBy5_ ? 5 : 1);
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

// The MPSSE commands of FTDI's AN_108, with the bytes each takes after
// its opcode; each takes a master cycle per byte besides what it clocks.
void FakeFtdi::decode(const std::uint8_t* bytes, int size) {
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
        length = 3;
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
      case 0x84: record("loopback on"); break;
      case 0x86: divisor_ = arguments[0] | unsigned{arguments[1]} << 8; break;
      case 0x8A: divideBy5_ = false; break;
      case 0x8B: divideBy5_ = true; break;
      case 0x8C: threePhase_ = true; break;
      case 0x8D: threePhase_ = false; break;
      case 0x85: case 0x96: case 0x97: break;
      default:
      bad:
        // The engine answers a command it does not know with 0xFA and the command.
        record("bad command " + hex(command, 2));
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

// The library calls, answered as libftdi1 does for the device described.
struct FakeFtdi::Api {
  static bool transferFails(FakeFtdi& fake) {
    if (fake.transfersLeft_ == 0) return true;
    if (fake.transfersLeft_ > 0) --fake.transfersLeft_;
    return false;
  }

  static int open(ftdi_context* context, int vendor, int product, const char* serial) {
    FakeFtdi* fake = plugged;
    if (!fake || vendor != kVendor || product != productOf(fake->chip_) || (serial && fake->serial_ != serial))
      return failWith(context, -3, "device not found");
    fake->record("open " + hex(static_cast<unsigned>(product), 4) + " " + (serial ? serial : "any"));
    if (fake->denied_) return failWith(context, -4, "usb_open() failed");
    if (fake->claimed_ || fake->open_) return failWith(context, -5, "unable to claim usb device. Make sure the default FTDI driver is not in use");
    fake->open_ = true;
    context->type = typeOf(fake->chip_);
    context->usb_dev = reinterpret_cast<libusb_device_handle*>(fake);
    return 0;
  }

  static FakeFtdi* deviceOf(ftdi_context* context) {
    FakeFtdi* fake = plugged;
    if (!fake || !context || !context->usb_dev || reinterpret_cast<FakeFtdi*>(context->usb_dev) != fake) return nullptr;
    return fake;
  }

  static int write(ftdi_context* context, const unsigned char* buffer, int size) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -666, "USB device unavailable");
    if (transferFails(*fake)) return failWith(context, -1, "usb bulk write failed");
    ++fake->writes_;
    int taken = size;
    if (fake->shortWrite_) {
      fake->shortWrite_ = false;
      taken = size / 2;
    }
    if (!fake->mpsse_) return taken;  // bit-bang off: the bytes go to the serial side
    const std::size_t answersBefore = fake->held_.size() + fake->answers_.size();
    fake->decode(buffer, taken);
    const std::size_t answers = fake->held_.size() + fake->answers_.size();
    if (answers > answersBefore) ++fake->roundTrips_;
    // Past its buffer the engine stops taking commands until the host
    // reads, and a host that reads only after the write waits in vain.
    if (answers > fake->answerBufferBytes()) {
      fake->record("answer buffer overflow");
      return failWith(context, -1, "usb bulk write failed");
    }
    return taken;
  }

  static int read(ftdi_context* context, unsigned char* buffer, int size) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -666, "USB device unavailable");
    if (transferFails(*fake)) return failWith(context, -1, "usb bulk read failed");
    if (fake->muted_) return 0;
    if (fake->answers_.empty() && !fake->held_.empty()) {
      // Nothing pushed out: the latency timer sends what the chip holds.
      ++fake->latencyWaits_;
      fake->adapter_.elapse(kLatencyTimerNanos);
      fake->answers_.swap(fake->held_);
    }
    if (!fake->answers_.empty()) fake->waitForMicroframe();
    const int count = std::min<int>(size, static_cast<int>(fake->answers_.size()));
    std::memcpy(buffer, fake->answers_.data(), static_cast<std::size_t>(count));
    fake->answers_.erase(fake->answers_.begin(), fake->answers_.begin() + count);
    return count;
  }

  static ftdi_context* newContext() {
    auto* context = new ftdi_context{};
    context->type = TYPE_BM;
    context->error_str = "";
    return context;
  }

  static void free(ftdi_context* context) {
    if (FakeFtdi* fake = deviceOf(context)) fake->record("free while open");
    delete context;
  }

  static int setInterface(ftdi_context* context, ftdi_interface interface) {
    if (context->usb_dev) return failWith(context, -3, "Interface can not be changed on an already open device");
    context->interface = interface == INTERFACE_A ? 0 : 1;
    if (plugged) plugged->record(interface == INTERFACE_A ? "interface A" : "interface other");
    return 0;
  }

  static int close(ftdi_context* context) {
    if (FakeFtdi* fake = deviceOf(context)) {
      fake->record("close");
      fake->open_ = false;
      fake->mpsse_ = false;
    }
    context->usb_dev = nullptr;
    return 0;
  }

  // A control request: a reset, or a flush of both buffers.
  static int control(ftdi_context* context, const char* request) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -2, "USB device unavailable");
    fake->record(request);
    if (std::strcmp(request, "flush") == 0) {
      fake->answers_.clear();
      fake->held_.clear();
      fake->pending_.clear();
    }
    return 0;
  }

  static int setBitmode(ftdi_context* context, unsigned char bitmask, unsigned char mode) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -2, "USB device unavailable");
    fake->record("bitmode " + hex(bitmask, 2) + " " + hex(mode, 2));
    fake->mpsse_ = mode == BITMODE_MPSSE;
    // Every pin an input again. The MPSSE's clocking settings are not said
    // to change (AN_108), so three-phase clocking stays as the last program
    // left it; divide-by-5 is on again for the FT2232D's sake.
    if (mode == BITMODE_RESET) {
      fake->drive(fake->levels_, 0);
      fake->divideBy5_ = true;
    }
    return 0;
  }
};

}  // namespace testsupport

using testsupport::FakeFtdi;

extern "C" {

ftdi_context* __wrap_ftdi_new(void) { return FakeFtdi::Api::newContext(); }
void __wrap_ftdi_free(ftdi_context* context) { FakeFtdi::Api::free(context); }
int __wrap_ftdi_set_interface(ftdi_context* context, ftdi_interface interface) {
  return FakeFtdi::Api::setInterface(context, interface);
}
int __wrap_ftdi_usb_open_desc(ftdi_context* context, int vendor, int product, const char* description,
                              const char* serial) {
  if (description) return testsupport::failWith(context, -3, "device not found");
  return FakeFtdi::Api::open(context, vendor, product, serial);
}
int __wrap_ftdi_usb_close(ftdi_context* context) { return FakeFtdi::Api::close(context); }
int __wrap_ftdi_usb_reset(ftdi_context* context) { return FakeFtdi::Api::control(context, "reset"); }
int __wrap_ftdi_set_bitmode(ftdi_context* context, unsigned char bitmask, unsigned char mode) {
  return FakeFtdi::Api::setBitmode(context, bitmask, mode);
}
int __wrap_ftdi_tcioflush(ftdi_context* context) { return FakeFtdi::Api::control(context, "flush"); }
int __wrap_ftdi_write_data(ftdi_context* context, const unsigned char* buffer, int size) {
  return FakeFtdi::Api::write(context, buffer, size);
}
int __wrap_ftdi_read_data(ftdi_context* context, unsigned char* buffer, int size) {
  return FakeFtdi::Api::read(context, buffer, size);
}

}  // extern "C"
