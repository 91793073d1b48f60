#include "support/fake_ftdi.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

namespace {

FakeFtdi* plugged = nullptr;

// libftdi1's defaults for a new context: the chunks of its bulk transfers
// and how long one may take.
constexpr int kChunkBytes = 4096;
constexpr int kTransferTimeoutMillis = 5000;

// The vendor requests libftdi1 sends (the kernel's ftdi_sio.h names them).
constexpr std::uint8_t kResetRequest = 0x00;  // value 0: reset, 1: purge host-to-chip, 2: purge chip-to-host
constexpr std::uint8_t kBaudRateRequest = 0x03;
constexpr std::uint8_t kBitModeRequest = 0x0B;
constexpr std::uint16_t kResetChannel = 0;
constexpr std::uint16_t kPurgeFromHost = 1;
constexpr std::uint16_t kPurgeToHost = 2;
// 9600 baud from the 3 MHz base clock, as libftdi1 sets it at every open.
constexpr std::uint16_t kBaud9600Divisor = 0x4138;

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

int failWith(ftdi_context* context, int code, const char* text) {
  context->error_str = text;
  return code;
}

// libftdi1's channels: the interface number, the index its requests name,
// and its endpoints (libftdi1 calls the OUT endpoint in_ep).
void selectChannel(ftdi_context* context, int channel) {
  context->interface = channel;
  context->index = channel + 1;
  context->in_ep = 0x02 + 2 * channel;
  context->out_ep = 0x81 + 2 * channel;
}

// The chip as libftdi1 tells it from bcdDevice.
ftdi_chip_type typeOfRelease(unsigned release) {
  switch (release) {
    case 0x0700: return TYPE_2232H;
    case 0x0800: return TYPE_4232H;
    case 0x0900: return TYPE_232H;
  }
  return TYPE_BM;
}

// wMaxPacketSize of the first endpoint of interface number, from a
// configuration descriptor.
unsigned packetSizeOf(const std::vector<std::uint8_t>& configuration, int number) {
  bool inInterface = false;
  for (std::size_t at = 0; at + 1 < configuration.size() && configuration[at] > 0; at += configuration[at]) {
    if (configuration[at + 1] == 0x04) inInterface = configuration[at + 2] == number;
    if (configuration[at + 1] == 0x05 && inInterface)
      return configuration[at + 4] | unsigned{configuration[at + 5]} << 8;
  }
  return FtdiDevice::kPacketBytes;
}

std::string asciiOf(const std::vector<std::uint8_t>& descriptor) {
  std::string text;
  for (std::size_t at = 2; at + 1 < descriptor.size(); at += 2) text += static_cast<char>(descriptor[at]);
  return text;
}

}  // namespace

FakeFtdi::FakeFtdi(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip, std::string serial)
    : device_(adapter, wiring, chip, std::move(serial)) {
  plugged = this;
}

FakeFtdi::~FakeFtdi() {
  if (plugged == this) plugged = nullptr;
}

// The library calls, answered as libftdi1 makes them of the device.
struct FakeFtdi::Api {
  // The libusb error of a transfer that fails as planned, or 0.
  static int plannedFailure(FakeFtdi& fake, ftdi_context* context, const char* direction) {
    if (fake.transfersLeft_ != 0) {
      if (fake.transfersLeft_ > 0) --fake.transfersLeft_;
      return 0;
    }
    if (fake.failure_ == Failure::Unplugged) return LIBUSB_ERROR_NO_DEVICE;
    const int timeout = std::string_view(direction) == "write" ? context->usb_write_timeout : context->usb_read_timeout;
    fake.device_.note(std::string(direction) + " timed out after " + std::to_string(timeout) + " ms");
    return LIBUSB_ERROR_TIMEOUT;
  }

  static bool vendorOut(FakeFtdi& fake, ftdi_context* context, std::uint8_t request, std::uint16_t value) {
    const UsbSetup setup{0x40, request, value, static_cast<std::uint16_t>(context->index), 0};
    return fake.device_.control(setup, {}).has_value();
  }

  static int open(ftdi_context* context, int vendor, int product, const char* serial) {
    FakeFtdi* fake = plugged;
    if (!fake) return failWith(context, -3, "device not found");
    const std::vector<std::uint8_t> descriptor = fake->device_.deviceDescriptor();
    if (vendor != (descriptor[8] | descriptor[9] << 8) || product != (descriptor[10] | descriptor[11] << 8) ||
        (serial &&
         asciiOf(fake->device_.stringDescriptor(descriptor[16]).value_or(std::vector<std::uint8_t>{})) != serial))
      return failWith(context, -3, "device not found");
    fake->device_.note("open " + hex(static_cast<unsigned>(product), 4) + " " + (serial ? serial : "any"));
    if (fake->denied_) return failWith(context, -4, "usb_open() failed");
    if (fake->claimed_ || fake->open_)
      return failWith(context, -5, "unable to claim usb device. Make sure the default FTDI driver is not in use");
    if (!vendorOut(*fake, context, kResetRequest, kResetChannel)) return failWith(context, -6, "ftdi_usb_reset failed");
    if (!vendorOut(*fake, context, kBaudRateRequest, kBaud9600Divisor))
      return failWith(context, -7, "set baudrate failed");
    fake->open_ = true;
    fake->readBuffer_.clear();
    context->type = typeOfRelease(descriptor[12] | descriptor[13] << 8);
    context->max_packet_size = packetSizeOf(fake->device_.configurationDescriptor(), context->interface);
    context->usb_dev = reinterpret_cast<libusb_device_handle*>(fake);
    return 0;
  }

  static FakeFtdi* deviceOf(ftdi_context* context) {
    FakeFtdi* fake = plugged;
    if (!fake || !context || !context->usb_dev || reinterpret_cast<FakeFtdi*>(context->usb_dev) != fake) return nullptr;
    return fake;
  }

  // Bulk OUT transfers of libftdi1's chunk size.
  static int write(ftdi_context* context, const unsigned char* buffer, int size) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -666, "USB device unavailable");
    // libftdi1 tells no libusb error of a write, only that it failed.
    if (plannedFailure(*fake, context, "write")) return failWith(context, -1, "usb bulk write failed");
    ++fake->writes_;
    int taken = size;
    if (fake->shortWrite_) {
      fake->shortWrite_ = false;
      taken = size / 2;
    }
    const std::size_t answersBefore = fake->device_.answerBytesWaiting();
    bool completed = true;
    for (int at = 0; completed && at < taken; at += kChunkBytes)
      completed =
          fake->device_.bulkOut(static_cast<std::uint8_t>(context->in_ep),
                                std::vector<std::uint8_t>(buffer + at, buffer + std::min(taken, at + kChunkBytes)));
    if (fake->device_.answerBytesWaiting() > answersBefore) ++fake->roundTrips_;
    if (!completed) return failWith(context, -1, "usb bulk write failed");
    return taken;
  }

  // Bulk IN transfers of libftdi1's chunk size, the status bytes of every
  // packet left out, until size bytes came or a transfer brought none; what
  // a transfer brought beyond size is kept for the next read.
  static int read(ftdi_context* context, unsigned char* buffer, int size) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -666, "USB device unavailable");
    if (const int failure = plannedFailure(*fake, context, "read"))
      return failWith(context, failure, "usb bulk read failed");
    if (fake->muted_) return 0;
    std::vector<std::uint8_t>& kept = fake->readBuffer_;
    std::size_t got = 0;
    const auto take = [&] {
      const std::size_t count = std::min(kept.size(), static_cast<std::size_t>(size) - got);
      std::copy_n(kept.begin(), count, buffer + got);
      kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(count));
      got += count;
    };
    take();
    while (got < static_cast<std::size_t>(size)) {
      const auto transfer = fake->device_.bulkIn(static_cast<std::uint8_t>(context->out_ep), kChunkBytes);
      if (!transfer) return failWith(context, LIBUSB_ERROR_TIMEOUT, "usb bulk read failed");
      for (std::size_t packet = 0; packet < transfer->size(); packet += context->max_packet_size)
        kept.insert(kept.end(),
                    transfer->begin() +
                        static_cast<std::ptrdiff_t>(std::min(transfer->size(), packet + FtdiDevice::kStatusBytes)),
                    transfer->begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                            transfer->size(), packet + context->max_packet_size)));
      if (kept.empty()) break;
      take();
    }
    return static_cast<int>(got);
  }

  static ftdi_context* newContext() {
    auto* context = new ftdi_context{};
    context->type = TYPE_BM;
    context->error_str = "";
    context->usb_read_timeout = context->usb_write_timeout = kTransferTimeoutMillis;
    selectChannel(context, 0);
    return context;
  }

  static void free(ftdi_context* context) {
    if (FakeFtdi* fake = deviceOf(context)) fake->device_.note("free while open");
    delete context;
  }

  static int setInterface(ftdi_context* context, ftdi_interface interface) {
    if (context->usb_dev) return failWith(context, -3, "Interface can not be changed on an already open device");
    selectChannel(context, interface == INTERFACE_ANY ? 0 : interface - INTERFACE_A);
    if (plugged) plugged->device_.note(interface == INTERFACE_A ? "interface A" : "interface other");
    return 0;
  }

  static int close(ftdi_context* context) {
    if (FakeFtdi* fake = deviceOf(context)) {
      fake->device_.note("close");
      fake->open_ = false;
    }
    context->usb_dev = nullptr;
    return 0;
  }

  // ftdi_usb_reset resets the channel; ftdi_tcioflush purges both ways.
  // Both forget what the library kept of the last read.
  static int reset(ftdi_context* context) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -2, "USB device unavailable");
    fake->device_.note("reset");
    fake->readBuffer_.clear();
    if (!vendorOut(*fake, context, kResetRequest, kResetChannel)) return failWith(context, -1, "FTDI reset failed");
    return 0;
  }

  static int flush(ftdi_context* context) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -3, "USB device unavailable");
    fake->device_.note("flush");
    if (!vendorOut(*fake, context, kResetRequest, kPurgeFromHost))
      return failWith(context, -1, "FTDI purge of TX buffer failed");
    fake->readBuffer_.clear();
    if (!vendorOut(*fake, context, kResetRequest, kPurgeToHost))
      return failWith(context, -1, "FTDI purge of RX buffer failed");
    return 0;
  }

  static int setBitmode(ftdi_context* context, unsigned char bitmask, unsigned char mode) {
    FakeFtdi* fake = deviceOf(context);
    if (!fake) return failWith(context, -2, "USB device unavailable");
    fake->device_.note("bitmode " + hex(bitmask, 2) + " " + hex(mode, 2));
    if (!vendorOut(*fake, context, kBitModeRequest, static_cast<std::uint16_t>(bitmask | mode << 8)))
      return failWith(context, -1, "unable to configure bitbang mode. Perhaps not a BM/2232C type chip?");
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
int __wrap_ftdi_usb_reset(ftdi_context* context) { return FakeFtdi::Api::reset(context); }
int __wrap_ftdi_set_bitmode(ftdi_context* context, unsigned char bitmask, unsigned char mode) {
  return FakeFtdi::Api::setBitmode(context, bitmask, mode);
}
int __wrap_ftdi_tcioflush(ftdi_context* context) { return FakeFtdi::Api::flush(context); }
int __wrap_ftdi_write_data(ftdi_context* context, const unsigned char* buffer, int size) {
  return FakeFtdi::Api::write(context, buffer, size);
}
int __wrap_ftdi_read_data(ftdi_context* context, unsigned char* buffer, int size) {
  return FakeFtdi::Api::read(context, buffer, size);
}

}  // extern "C"
