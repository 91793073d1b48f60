#include "support/fake_ftdi.h"

#include <ftdi.h>

#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

FakeFtdi* plugged = nullptr;

constexpr int kVendor = 0x0403;
constexpr std::size_t kAnswerBufferBytes = 1024;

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

FakeFtdi::FakeFtdi(platform::ParallelPort& adapter, const ports::Wiring& wiring, Chip chip, std::string serial)
    : board_(adapter, wiring), chip_(chip), serial_(std::move(serial)) {
  plugged = this;
}

FakeFtdi::~FakeFtdi() {
  if (plugged == this) plugged = nullptr;
}

// A read of one byte of pins: outputs read what they drive, DO pins what the
// chips drive, every other input reads high through the pin's pull-up.
std::uint8_t FakeFtdi::readPins(bool high) {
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
  levels_ = static_cast<std::uint16_t>((levels_ & ~mask) | (value << shift));
  directions_ = static_cast<std::uint16_t>((directions_ & ~mask) | (directions << shift));
  board_.drive(levels_ & directions_);
}

// The MPSSE commands of FTDI's AN_108 that a GPIO user sends, with the
// number of bytes each takes after its opcode.
void FakeFtdi::decode(const std::uint8_t* bytes, int size) {
  pending_.insert(pending_.end(), bytes, bytes + size);
  std::size_t at = 0;
  const bool hasHighByte = chip_ != Chip::Ft4232h;
  while (at < pending_.size()) {
    const std::uint8_t command = pending_[at];
    std::size_t length = 1;
    switch (command) {
      case 0x80:
      case 0x82:
      case 0x86:  // clock divisor, two bytes
        length = 3;
        break;
    }
    if (at + length > pending_.size()) break;
    const std::uint8_t* arguments = &pending_[at + 1];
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
      case 0x85: case 0x86: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x96: case 0x97: break;
      default:
      bad:
        // The engine answers a command it does not know with 0xFA and the command.
        record("bad command " + hex(command, 2));
        held_.insert(held_.end(), {0xFA, command});
        break;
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
    // The FT232H holds at most 1 KiB for the host; past it the engine stops
    // taking commands until the host reads.
    if (answers > kAnswerBufferBytes) fake->record("answer buffer overflow");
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
      fake->answers_.swap(fake->held_);
    }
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
    if (mode == BITMODE_RESET) fake->directions_ = 0;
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
