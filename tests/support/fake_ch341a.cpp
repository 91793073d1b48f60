#include "support/fake_ch341a.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

// The bus is full-speed USB (USB 2.0, chapters 5 and 8), in 1 ms frames: an
// IN transfer whose data the device has not yet given is NAKed and
// completes in a later frame.
constexpr std::uint64_t kFrameNanos = 1'000'000;
constexpr std::uint8_t kEndpointDescriptor = 0x05;
constexpr std::uint8_t kInterfaceDescriptor = 0x04;

// The descriptors of that type in the device's configuration, whole.
std::vector<std::vector<std::uint8_t>> descriptorsOf(const UsbDevice& device, std::uint8_t type) {
  const std::vector<std::uint8_t> bytes = device.configurationDescriptor();
  std::vector<std::vector<std::uint8_t>> found;
  for (std::size_t at = 0; at + 2 <= bytes.size() && bytes[at] >= 2 && at + bytes[at] <= bytes.size(); at += bytes[at])
    if (bytes[at + 1] == type)
      found.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + bytes[at]));
  return found;
}

std::string hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace

FakeCh341a::FakeCh341a(sim::Adapter& adapter, const ports::Wiring& wiring)
    : adapter_(adapter), device_(adapter, wiring), countsFrom_(adapter.nowNanos()) {
  for (const std::vector<std::uint8_t>& interface : descriptorsOf(device_, kInterfaceDescriptor))
    interfaces_.push_back(interface[2]);
  for (const std::vector<std::uint8_t>& endpoint : descriptorsOf(device_, kEndpointDescriptor))
    endpoints_.push_back({endpoint[2], endpoint[3] & 0x03, static_cast<std::size_t>(endpoint[4] | endpoint[5] << 8)});
  plugIntoLibusb(*this);
}

const FakeCh341a::Endpoint* FakeCh341a::endpoint(unsigned char address) const {
  const auto found = std::ranges::find(endpoints_, address, &Endpoint::address);
  return found == endpoints_.end() ? nullptr : &*found;
}

FakeCh341a::~FakeCh341a() { unplugFromLibusb(*this); }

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
  timingViolations_ = device_.chipTimingViolations();
}

int FakeCh341a::claim(int interface) {
  if (std::ranges::find(interfaces_, interface) == interfaces_.end()) return LIBUSB_ERROR_NOT_FOUND;
  if (held_) return LIBUSB_ERROR_BUSY;
  claimed_ = true;
  return 0;
}

int FakeCh341a::release(int interface) {
  if (std::ranges::find(interfaces_, interface) == interfaces_.end() || !claimed_) return LIBUSB_ERROR_NOT_FOUND;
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
  const Endpoint* target = endpoint(transfer->endpoint);
  if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK || !target || target->type != LIBUSB_TRANSFER_TYPE_BULK) {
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
  const bool out = (transfer->endpoint & LIBUSB_ENDPOINT_IN) == 0;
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
    if (outRetryAtNanos_ && now < *outRetryAtNanos_) return;
    const std::size_t size = std::min(endpoint(transfer.endpoint)->maxPacketBytes,
                                      static_cast<std::size_t>(out.limit - transfer.actual_length));
    packet_.assign(transfer.buffer + transfer.actual_length, transfer.buffer + transfer.actual_length + size);
    if (!device_.bulkOut(transfer.endpoint, packet_)) {  // until an IN transfer comes, or the timeout
      if (!outRetryAtNanos_) outRetryAtNanos_ = (now / kFrameNanos + 1) * kFrameNanos;
      return;
    }
    outRetryAtNanos_.reset();
    transfer.actual_length += static_cast<int>(size);
  }
}

// One IN transfer carries the reply of one packet, as the WCH driver reads
// the device block by block.
void FakeCh341a::takeReplies() {
  while (!ins_.empty()) {
    const std::optional<Ch341aDevice::UnreadReply> reply = device_.unreadReply();
    if (!reply) return;
    InFlight in = ins_.front();
    ins_.pop_front();
    libusb_transfer& transfer = *in.transfer;
    const std::vector<std::uint8_t> levels =
        *device_.bulkIn(transfer.endpoint, static_cast<std::size_t>(transfer.length));
    if (reply->bytes > levels.size()) {
      end(in, LIBUSB_TRANSFER_OVERFLOW, adapter_.nowNanos());
      continue;
    }
    std::ranges::copy(levels, transfer.buffer);
    transfer.actual_length = static_cast<int>(levels.size());
    const std::uint64_t frame = std::max(adapter_.nowNanos(), reply->readyAtNanos) / kFrameNanos + 1;
    const std::uint64_t doneAt = frame * kFrameNanos + fullSpeedBulkNanos(levels.size());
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

std::vector<std::string> FakeCh341a::protocolErrors() const {
  std::vector<std::string> errors = errors_;
  errors.insert(errors.end(), device_.protocolErrors().begin(), device_.protocolErrors().end());
  return errors;
}

}  // namespace testsupport
