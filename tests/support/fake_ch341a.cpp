#include "support/fake_ch341a.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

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
constexpr int kInterface = 0;
constexpr unsigned char kBulkOut = 0x02;
constexpr unsigned char kBulkIn = 0x82;

// The device's time. A UIO sub-command takes about 0.75 us, as published
// measurements of the UIO stream show; a delay sub-command takes the
// microseconds its bits 5-0 give (WCH's CH341DLL header), and no more. The bus is full-speed USB (USB 2.0,
// chapters 5 and 8): 12 Mbit/s in 1 ms frames, 13 bytes of
// protocol around each bulk packet's data; an IN transfer whose data the
// device has not yet given is NAKed and completes in a later frame.
constexpr std::uint64_t kFrameNanos = 1'000'000;
constexpr std::uint64_t kBulkOverheadBytes = 13;
constexpr std::uint64_t kBitsPerMicrosecond = 12;

std::uint64_t busNanos(std::size_t dataBytes) {
  return (dataBytes + kBulkOverheadBytes) * 8 * 1000 / kBitsPerMicrosecond;
}

std::vector<FakeCh341a*> plugged;
int liveContexts = 0;
int contextToken = 0;  // libusb_context is opaque: its address stands for one

struct FakeUsbDevice {
  std::uint16_t vendor;
  std::uint16_t product;
  std::uint8_t bus;
  std::uint8_t address;
  FakeCh341a* ch341a;  // nullptr: the other device on the bus
};

// The devices of each list handed out, until it is freed.
std::map<libusb_device**, std::vector<FakeUsbDevice>> deviceLists;

FakeUsbDevice* deviceOf(libusb_device* device) { return reinterpret_cast<FakeUsbDevice*>(device); }
FakeCh341a* ch341aOf(libusb_device_handle* handle) { return reinterpret_cast<FakeCh341a*>(handle); }

std::string hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace

FakeCh341a::FakeCh341a(sim::Adapter& adapter, const ports::Wiring& wiring)
    : adapter_(adapter), board_(adapter, wiring), countsFrom_(adapter.nowNanos()) {
  if (wiring.wired(0, ports::Line::Cs)) csPin_ = static_cast<std::uint8_t>(1u << wiring.pin(0, ports::Line::Cs));
  if (wiring.wired(0, ports::Line::Clk)) clkPin_ = static_cast<std::uint8_t>(1u << wiring.pin(0, ports::Line::Clk));
  // Every pin is an input until the back-end drives it (the CH341A datasheet):
  // the board's pull-ups have held the lines high since power-up.
  board_.powerUp(pinLevels_);
  plugged.push_back(this);
}

FakeCh341a::~FakeCh341a() { std::erase(plugged, this); }

int FakeCh341a::liveContextCount() { return liveContexts; }

int FakeCh341a::openDevice() {
  if (unplugged_) return LIBUSB_ERROR_NO_DEVICE;
  if (denyAccess_) return LIBUSB_ERROR_ACCESS;
  ++openCount_;
  return 0;
}

void FakeCh341a::closeDevice() {
  if (claimed_) errors_.push_back("closed while the interface was claimed");
  if (!outs_.empty() || !ins_.empty() || !ended_.empty()) errors_.push_back("closed with transfers in flight");
  --openCount_;
  timingViolations_ = adapter_.timingViolations();
}

int FakeCh341a::claim(int interface) {
  if (interface != kInterface) return LIBUSB_ERROR_NOT_FOUND;
  if (held_) return LIBUSB_ERROR_BUSY;
  claimed_ = true;
  return 0;
}

int FakeCh341a::release(int interface) {
  if (interface != kInterface || !claimed_) return LIBUSB_ERROR_NOT_FOUND;
  claimed_ = false;
  return 0;
}

// libusb_submit_transfer: the transfer joins its endpoint's queue; the bus
// moves it on from the next libusb_handle_events*() call.
int FakeCh341a::submit(libusb_transfer* transfer) {
  if (!claimed_) {
    errors_.push_back("a transfer submitted without the interface claimed");
    return LIBUSB_ERROR_IO;
  }
  if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK ||
      (transfer->endpoint != kBulkOut && transfer->endpoint != kBulkIn)) {
    errors_.push_back("a transfer of type " + std::to_string(transfer->type) + " on endpoint " +
                      hex(transfer->endpoint));
    return LIBUSB_ERROR_NOT_SUPPORTED;
  }
  auto isIt = [&](const InFlight& flight) { return flight.transfer == transfer; };
  if (std::ranges::any_of(outs_, isIt) || std::ranges::any_of(ins_, isIt) || std::ranges::any_of(ended_, isIt)) {
    errors_.push_back("a transfer submitted again before its callback");
    return LIBUSB_ERROR_BUSY;
  }
  const int fault = faultNow();
  if (fault == LIBUSB_ERROR_NO_DEVICE) return fault;
  const bool out = transfer->endpoint == kBulkOut;
  const std::uint64_t now = adapter_.nowNanos();
  InFlight flight{transfer, now + std::uint64_t{transfer->timeout} * 1'000'000, transfer->length};
  transfer->actual_length = 0;
  if (out) {
    ++outTransfers_;
    ++roundTrips_;
    frameCountedSinceOut_.reset();
  } else {
    ++inTransfers_;
  }
  if (fault == 1) shortOutDue_ = true;
  if (out && shortOutDue_) {
    flight.limit = transfer->length / 2;
    shortOutDue_ = false;
  }
  if (fault == LIBUSB_ERROR_IO) {
    end(flight, LIBUSB_TRANSFER_ERROR, now);
    return 0;
  }
  (out ? outs_ : ins_).push_back(flight);
  if (out) runBus();
  return 0;
}

// 0 when the transfer goes ahead; 1 for a short OUT one; else the error.
int FakeCh341a::faultNow() {
  if (unplugged_) return LIBUSB_ERROR_NO_DEVICE;
  if (transfersBeforeFault_ < 0) return 0;
  if (transfersBeforeFault_-- > 0) return 0;
  switch (fault_) {
    case Fault::Unplugged:
      unplugged_ = true;
      // Whatever was in flight ends with the device gone.
      for (std::deque<InFlight>* queue : {&outs_, &ins_})
        while (!queue->empty()) {
          end(queue->front(), LIBUSB_TRANSFER_NO_DEVICE, adapter_.nowNanos());
          queue->pop_front();
        }
      return LIBUSB_ERROR_NO_DEVICE;
    case Fault::Short: return 1;
    case Fault::Failed: return LIBUSB_ERROR_IO;
  }
  return 0;
}

void FakeCh341a::end(InFlight flight, int status, std::uint64_t atNanos) {
  flight.transfer->status = static_cast<libusb_transfer_status>(status);
  flight.endsAtNanos = atNanos;
  ended_.push_back(flight);
}

// libusb_cancel_transfer: a transfer still on the bus ends cancelled, its
// callback called from the next event handling.
int FakeCh341a::cancel(libusb_transfer* transfer) {
  for (std::deque<InFlight>* queue : {&outs_, &ins_}) {
    const auto found = std::ranges::find(*queue, transfer, &InFlight::transfer);
    if (found == queue->end()) continue;
    end(*found, LIBUSB_TRANSFER_CANCELLED, adapter_.nowNanos());
    queue->erase(found);
    return 0;
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

// The host controller starts an OUT transfer once it is submitted and
// splits it into 32-byte packets; the device runs each as it arrives. A
// device that holds off NAKs the next packet while a reply is untaken, and
// the host comes back to the NAKed OUT endpoint in the next frame. An IN
// transfer waiting on the endpoint takes a reply as soon as it is ready
// (the host polls a NAKing IN endpoint throughout the frame), and the host
// controller reports the transfer done at the end of that frame (USB 2.0,
// chapters 5 and 8).
void FakeCh341a::runBus() {
  for (;;) {
    takeReplies();
    if (outs_.empty()) {
      outRetryAtNanos_.reset();
      return;
    }
    InFlight& out = outs_.front();
    libusb_transfer& transfer = *out.transfer;
    if (transfer.actual_length >= out.limit) {
      end(out, LIBUSB_TRANSFER_COMPLETED, adapter_.nowNanos());
      outs_.pop_front();
      continue;
    }
    const std::uint64_t now = adapter_.nowNanos();
    if (holdOff_ && !replies_.empty()) {  // until an IN transfer comes, or the timeout
      if (!outRetryAtNanos_) outRetryAtNanos_ = (now / kFrameNanos + 1) * kFrameNanos;
      return;
    }
    if (outRetryAtNanos_ && now < *outRetryAtNanos_) return;
    outRetryAtNanos_.reset();
    const std::size_t size = std::min<std::size_t>(kPacketBytes, static_cast<std::size_t>(out.limit - transfer.actual_length));
    adapter_.elapse(busNanos(size));
    runPacket(transfer.buffer + transfer.actual_length, size);
    transfer.actual_length += static_cast<int>(size);
  }
}

// One IN transfer carries the reply of one packet, as the WCH driver reads
// the device block by block.
void FakeCh341a::takeReplies() {
  while (!replies_.empty() && !ins_.empty()) {
    InFlight in = ins_.front();
    ins_.pop_front();
    Reply reply = std::move(replies_.front());
    replies_.erase(replies_.begin());
    libusb_transfer& transfer = *in.transfer;
    if (reply.levels.size() > static_cast<std::size_t>(transfer.length)) {
      errors_.push_back("an IN transfer of " + std::to_string(transfer.length) + " bytes for " +
                        std::to_string(reply.levels.size()));
      end(in, LIBUSB_TRANSFER_OVERFLOW, adapter_.nowNanos());
      continue;
    }
    std::copy(reply.levels.begin(), reply.levels.end(), transfer.buffer);
    transfer.actual_length = static_cast<int>(reply.levels.size());
    const std::uint64_t frame = std::max(adapter_.nowNanos(), reply.readyAtNanos) / kFrameNanos + 1;
    const std::uint64_t doneAt = frame * kFrameNanos + busNanos(reply.levels.size());
    countInCompletion(frame);
    end(in, LIBUSB_TRANSFER_COMPLETED, doneAt);
  }
}

void FakeCh341a::countInCompletion(std::uint64_t frame) {
  if (frameCountedSinceOut_ && *frameCountedSinceOut_ != frame) ++roundTrips_;
  frameCountedSinceOut_ = frame;
}

// libusb_handle_events_timeout_completed: returns at once when *completed
// is set; else waits until the next transfer ends, at most the timeout, and
// calls the callbacks of every transfer ended by then, in the order they
// ended.
int FakeCh341a::handleEvents(std::uint64_t timeoutNanos, const int* completed) {
  if (completed && *completed) return 0;
  runBus();
  const std::uint64_t now = adapter_.nowNanos();
  std::optional<std::uint64_t> next;
  auto consider = [&](std::uint64_t at) { next = next ? std::min(*next, at) : at; };
  for (const InFlight& flight : ended_) consider(flight.endsAtNanos);
  if (outRetryAtNanos_ && !outs_.empty()) consider(*outRetryAtNanos_);
  for (const std::deque<InFlight>* queue : {&outs_, &ins_})
    for (const InFlight& flight : *queue) consider(flight.deadlineNanos);
  if (!next || *next > now + timeoutNanos) {
    adapter_.elapse(timeoutNanos);
    return 0;
  }
  if (*next > now) adapter_.elapse(*next - now);
  const std::uint64_t at = adapter_.nowNanos();
  for (std::deque<InFlight>* queue : {&outs_, &ins_})
    for (auto flight = queue->begin(); flight != queue->end();)
      if (flight->deadlineNanos <= at) {
        if (queue == &ins_) errors_.push_back("an IN transfer that no packet answered");
        end(*flight, LIBUSB_TRANSFER_TIMED_OUT, at);
        flight = queue->erase(flight);
      } else {
        ++flight;
      }
  std::vector<InFlight> due;
  std::ranges::stable_sort(ended_, {}, &InFlight::endsAtNanos);
  while (!ended_.empty() && ended_.front().endsAtNanos <= at) {
    due.push_back(ended_.front());
    ended_.erase(ended_.begin());
  }
  for (const InFlight& flight : due) flight.transfer->callback(flight.transfer);
  return 0;
}

// libusb_free_transfer: an active transfer may not be freed.
void FakeCh341a::forget(libusb_transfer* transfer) {
  auto isIt = [&](const InFlight& flight) { return flight.transfer == transfer; };
  if (std::ranges::any_of(outs_, isIt) || std::ranges::any_of(ins_, isIt) || std::ranges::any_of(ended_, isIt))
    errors_.push_back("an active transfer freed");
  std::erase_if(outs_, isIt);
  std::erase_if(ins_, isIt);
  std::erase_if(ended_, isIt);
}

void FakeCh341a::runPacket(const std::uint8_t* bytes, std::size_t size) {
  if (bytes[0] != kUioStream) {
    errors_.push_back("a packet starting " + hex(bytes[0]) + ", not the UIO stream command");
    return;
  }
  std::vector<std::uint8_t> answer;
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t subcommand = bytes[i];
    if (subcommand == kEnd) {
      if (i + 1 != size) errors_.push_back("bytes after End in a packet");
      break;
    }
    if ((subcommand & kSubcommandKind) != kDelay) adapter_.elapse(subcommandNanos_);
    switch (subcommand & kSubcommandKind) {
      case kDirection:
        direction_ = subcommand & kSixPins;
        if (!levelsFirstDriven_ && direction_) levelsFirstDriven_ = latch_ & direction_;
        if (direction_ & board_.doPins())
          errors_.push_back("a DO pin made an output by " + hex(subcommand) + ", driving against the chip");
        driveBoard();
        break;
      case kOut:
        latch_ = subcommand & kSixPins;
        driveBoard();
        break;
      case kDelay: adapter_.elapse(static_cast<std::uint64_t>(subcommand & kSixPins) * delayNanosPerMicro_); break;
      default:
        if (subcommand != kIn) {
          errors_.push_back("an unknown sub-command " + hex(subcommand));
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
std::uint8_t FakeCh341a::readPins() {
  const std::uint8_t doPins = static_cast<std::uint8_t>(board_.doPins());
  const std::uint8_t doLevels = static_cast<std::uint8_t>(board_.readDo());
  const std::uint8_t inputs = static_cast<std::uint8_t>(~direction_);
  return static_cast<std::uint8_t>((latch_ & direction_) | (inputs & ~doPins) | (inputs & doPins & doLevels));
}

// The board's lines on input pins float to their pull-ups.
void FakeCh341a::driveBoard() {
  const auto levels = static_cast<std::uint8_t>((latch_ & direction_) | ~direction_);
  if ((levels & ~pinLevels_ & clkPin_) && (levels & csPin_)) ++chipClockCycles_;
  pinLevels_ = levels;
  board_.drive(levels);
}

}  // namespace testsupport

using testsupport::FakeCh341a;
using testsupport::FakeUsbDevice;

extern "C" {

int __wrap_libusb_init(libusb_context** context) {
  ++testsupport::liveContexts;
  *context = reinterpret_cast<libusb_context*>(&testsupport::contextToken);
  return 0;
}

void __wrap_libusb_exit(libusb_context*) { --testsupport::liveContexts; }

ssize_t __wrap_libusb_get_device_list(libusb_context*, libusb_device*** list) {
  std::vector<FakeUsbDevice> devices{{0x046D, 0xC52B, 1, 2, nullptr}};
  for (FakeCh341a* device : testsupport::plugged)
    devices.push_back({0x1A86, 0x5512, 3, static_cast<std::uint8_t>(10 + devices.size()), device});
  auto* pointers = new libusb_device*[devices.size() + 1];
  auto [entry, added] = testsupport::deviceLists.emplace(pointers, std::move(devices));
  for (std::size_t i = 0; i < entry->second.size(); ++i)
    pointers[i] = reinterpret_cast<libusb_device*>(&entry->second[i]);
  pointers[entry->second.size()] = nullptr;
  *list = pointers;
  return static_cast<ssize_t>(entry->second.size());
}

void __wrap_libusb_free_device_list(libusb_device** list, int) {
  testsupport::deviceLists.erase(list);
  delete[] list;
}

int __wrap_libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
  *descriptor = {};
  descriptor->idVendor = testsupport::deviceOf(device)->vendor;
  descriptor->idProduct = testsupport::deviceOf(device)->product;
  return 0;
}

uint8_t __wrap_libusb_get_bus_number(libusb_device* device) { return testsupport::deviceOf(device)->bus; }
uint8_t __wrap_libusb_get_device_address(libusb_device* device) { return testsupport::deviceOf(device)->address; }

int __wrap_libusb_open(libusb_device* device, libusb_device_handle** handle) {
  FakeCh341a* ch341a = testsupport::deviceOf(device)->ch341a;
  if (!ch341a) return LIBUSB_ERROR_ACCESS;  // nobody's business of ours
  const int result = ch341a->openDevice();
  if (result == 0) *handle = reinterpret_cast<libusb_device_handle*>(ch341a);
  return result;
}

void __wrap_libusb_close(libusb_device_handle* handle) { testsupport::ch341aOf(handle)->closeDevice(); }

int __wrap_libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return 0; }

int __wrap_libusb_claim_interface(libusb_device_handle* handle, int interface) {
  return testsupport::ch341aOf(handle)->claim(interface);
}

int __wrap_libusb_release_interface(libusb_device_handle* handle, int interface) {
  return testsupport::ch341aOf(handle)->release(interface);
}

libusb_transfer* __wrap_libusb_alloc_transfer(int isoPackets) {
  const std::size_t bytes = sizeof(libusb_transfer) + sizeof(libusb_iso_packet_descriptor) * static_cast<std::size_t>(isoPackets);
  auto* transfer = static_cast<libusb_transfer*>(std::calloc(1, bytes));
  if (transfer) transfer->num_iso_packets = isoPackets;
  return transfer;
}

void __wrap_libusb_free_transfer(libusb_transfer* transfer) {
  if (!transfer) return;
  if (transfer->dev_handle) testsupport::ch341aOf(transfer->dev_handle)->forget(transfer);
  if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
  std::free(transfer);
}

int __wrap_libusb_submit_transfer(libusb_transfer* transfer) {
  return testsupport::ch341aOf(transfer->dev_handle)->submit(transfer);
}

int __wrap_libusb_cancel_transfer(libusb_transfer* transfer) {
  return testsupport::ch341aOf(transfer->dev_handle)->cancel(transfer);
}

// The events are those of the CH341A open (a test opens one at a time).
int __wrap_libusb_handle_events_timeout_completed(libusb_context*, timeval* timeout, int* completed) {
  const std::uint64_t nanos =
      static_cast<std::uint64_t>(timeout->tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(timeout->tv_usec) * 1000u;
  for (FakeCh341a* device : testsupport::plugged)
    if (device->open()) return device->handleEvents(nanos, completed);
  return 0;
}

}  // extern "C"
