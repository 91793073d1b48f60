#include "ports/ch341a/ch341a_port.h"

#include <libusb.h>

#include <algorithm>
#include <cctype>

#include "platform/program_exit.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

using namespace ch341a;

constexpr int kPinCount = 8;
// A packet holds the command byte, the sub-commands and End.
constexpr std::size_t kSubcommandsPerPacket = kPacketBytes - 2;

std::string reasonOf(int error) {
  switch (error) {
    case LIBUSB_ERROR_ACCESS:
      return "permission denied (install the udev rule 60-prog93-ch341a.rules, see the README)";
    case LIBUSB_ERROR_BUSY: return "it is busy (another program holds it)";
    case LIBUSB_ERROR_NO_DEVICE: return "it was unplugged";
    case LIBUSB_ERROR_TIMEOUT: return "it did not answer in time";
    default: return libusb_strerror(static_cast<libusb_error>(error));
  }
}

// The index-th CH341A of the list, from 1; nullptr when fewer are attached.
libusb_device* nthDevice(libusb_device** list, ssize_t count, int index, int& found) {
  found = 0;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
    if (descriptor.idVendor != kVendorId || descriptor.idProduct != kProductId) continue;
    if (++found == index) return list[i];
  }
  return nullptr;
}

}  // namespace

const PinSet& Ch341aPort::pinSet() {
  static const PinSet pins{
      [](std::string_view name) -> std::optional<int> {
        if (name.size() != 2 || std::toupper(static_cast<unsigned char>(name[0])) != 'D' || name[1] < '0' ||
            name[1] >= '0' + kPinCount)
          return std::nullopt;
        return name[1] - '0';
      },
      [](int pin) { return "D" + std::to_string(pin); },
      [](int pin) { return pin >= 0 && (kOutputPins >> pin & 1); },
      [](int pin) { return pin >= 0 && pin < kPinCount; },
  };
  return pins;
}

Wiring Ch341aPort::defaultWiring() {
  return {{{{0, 3, 5, kNotWired, 7}, {kNotWired, kNotWired, kNotWired, kNotWired, kNotWired}}}};
}

Ch341aPort::Ch341aPort(int index, const Wiring& wiring) : BitBangPort(wiring) {
  const std::string which = "CH341A " + std::to_string(index);
  int result = libusb_init(&context_);
  if (result != 0) throw PortOpenError("cannot use USB for " + which + ": " + reasonOf(result));
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &list);
  if (count < 0) {
    close();
    throw PortOpenError("cannot list the USB devices for " + which + ": " + reasonOf(static_cast<int>(count)));
  }
  int found = 0;
  libusb_device* device = nthDevice(list, count, index, found);
  if (device) {
    name_ = which + " (USB bus " + std::to_string(libusb_get_bus_number(device)) + ", device " +
            std::to_string(libusb_get_device_address(device)) + ")";
    result = libusb_open(device, &handle_);
  }
  libusb_free_device_list(list, 1);
  if (!device) {
    close();
    throw PortOpenError("cannot open " + which + ": " +
                        (found == 0 ? std::string("no CH341A (USB 1a86:5512) is attached")
                                    : "only " + std::to_string(found) + " CH341A attached"));
  }
  if (result != 0) failOpening("open", result);
  libusb_set_auto_detach_kernel_driver(handle_, 1);
  result = libusb_claim_interface(handle_, kInterface);
  if (result != 0) failOpening("claim", result);
  claimed_ = true;
  queued_ = {static_cast<std::uint8_t>(kUioDirection | (outputPins() & kOutputPins)), kUioOut};
  std::vector<std::uint64_t> none;
  const std::string reason = exchange(none);
  if (!reason.empty()) {
    close();
    throw PortOpenError("cannot set up the pins of " + name_ + ": " + reason);
  }
}

void Ch341aPort::failOpening(const char* step, int error) {
  close();
  throw PortOpenError("cannot " + std::string(step) + " " + name_ + ": " + reasonOf(error));
}

Ch341aPort::~Ch341aPort() {
  try {
    flush();
  } catch (const platform::ProgramExit&) {
    // The device failed on the way out: it has been reported, and it is left alone.
  }
  close();
}

void Ch341aPort::close() {
  if (claimed_) libusb_release_interface(handle_, kInterface);
  claimed_ = false;
  if (handle_) libusb_close(handle_);
  handle_ = nullptr;
  if (context_) libusb_exit(context_);
  context_ = nullptr;
}

void Ch341aPort::queueOutputs(std::uint64_t levels) {
  queued_.push_back(static_cast<std::uint8_t>(kUioOut | (levels & kOutputPins)));
}

void Ch341aPort::queueInputRead() {
  queued_.push_back(kUioIn);
  ++queuedReads_;
}

void Ch341aPort::transfer(std::vector<std::uint64_t>& inputs) {
  if (queued_.empty()) return;
  const std::string reason = exchange(inputs);
  if (!reason.empty()) stopAnswering(name_ + " stopped answering: " + reason);
}

std::string Ch341aPort::exchange(std::vector<std::uint64_t>& inputs) {
  packets_.clear();
  for (std::size_t first = 0; first < queued_.size(); first += kSubcommandsPerPacket) {
    const std::size_t last = std::min(queued_.size(), first + kSubcommandsPerPacket);
    packets_.push_back(kUioStream);
    packets_.insert(packets_.end(), queued_.begin() + static_cast<std::ptrdiff_t>(first),
                    queued_.begin() + static_cast<std::ptrdiff_t>(last));
    packets_.push_back(kUioEnd);
  }
  const std::size_t reads = queuedReads_;
  queued_.clear();
  queuedReads_ = 0;

  int sent = 0;
  int result = libusb_bulk_transfer(handle_, kBulkOut, packets_.data(), static_cast<int>(packets_.size()), &sent,
                                    kTimeoutMillis);
  if (result != 0) return reasonOf(result);
  if (sent != static_cast<int>(packets_.size()))
    return "it took " + std::to_string(sent) + " of " + std::to_string(packets_.size()) + " bytes";

  // The answer may come in several packets; each read takes what has come.
  answer_.resize(reads);
  std::size_t received = 0;
  while (received < reads) {
    int got = 0;
    result = libusb_bulk_transfer(handle_, kBulkIn, answer_.data() + received, static_cast<int>(reads - received),
                                  &got, kTimeoutMillis);
    if (result != 0) return reasonOf(result);
    if (got <= 0)
      return "it answered " + std::to_string(received) + " of " + std::to_string(reads) + " pin reads";
    received += static_cast<std::size_t>(got);
  }
  for (const std::uint8_t levels : answer_) inputs.push_back(levels);
  return {};
}

}  // namespace ports
