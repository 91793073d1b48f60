/*
 * Drives the socket lines by queuing UIO sub-commands as bytes and trading them with the device in
 * one batch. queueOutputs and queueInputRead append to queued_, putting in a delay wherever a chip
 * limit has not yet been met. transfer then hands the queue to exchange, which packs it, submits
 * the reply transfers before the command transfer, waits for them all and appends the levels read.
 * Time is counted in queued delays alone, through heldNanos_ and the stamps taken from it. The
 * constructor and releasePins put raw pin set-up bytes into the same queue, and close undoes
 * whatever part of the opening was reached.
 */
#include "ports/ch341a/ch341a_port.h"

#include <libusb.h>

#include <algorithm>
#include <cctype>
#include <span>

#include "platform/error.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

using namespace ch341a;

constexpr int kPinCount = 8;
// A packet holds the command byte, the sub-commands and End.
constexpr std::size_t kSubcommandsPerPacket = kPacketBytes - 2;

std::string reasonOf(int error) {
  switch (error) {
    case LIBUSB_ERROR_ACCESS: return "permission denied (install the udev rule 60-prog93-ch341a.rules, see the README)";
    case LIBUSB_ERROR_BUSY: return "it is busy (another program holds it)";
    case LIBUSB_ERROR_NO_DEVICE: return "it was unplugged";
    case LIBUSB_ERROR_TIMEOUT: return "it did not answer in time";
    default: return libusb_strerror(static_cast<libusb_error>(error));
  }
}

// The index-th CH341A of the list, from 1; nullptr when fewer are attached.
libusb_device* nthDevice(libusb_device** list, ssize_t count, int index, int& found) {
  // Ends as the number attached when the index is not reached: index 3 with two devices leaves 2
  // here, which the constructor puts in its message.
  found = 0;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    // A device whose descriptor cannot be read takes no number, so the ones after it move up.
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
        // Either case of the letter is taken: "d5" gives 5, while "D8" and "D10" are refused.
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
  // Each row is in the order CS, CLK, DI, ORG, DO; the second socket is left wholly unwired.
  return {{{{0, 3, 5, kNotWired, 7}, {kNotWired, kNotWired, kNotWired, kNotWired, kNotWired}}}};
}

// A constructor that throws gets no destructor call, so the failures after libusb_init call close
// themselves.
Ch341aPort::Ch341aPort(int index, const Wiring& wiring, const LineLimits& limits)
    : BitBangPort(wiring), limits_(limits) {
  const std::string which = "CH341A " + std::to_string(index);
  int result = libusb_init(&context_);
  if (result != 0) throw PortOpenError("cannot use USB for " + which + ": " + reasonOf(result));
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &list);
  // A negative count is a libusb error code, not a length.
  if (count < 0) {
    close();
    throw PortOpenError("cannot list the USB devices for " + which + ": " + reasonOf(static_cast<int>(count)));
  }
  int found = 0;
  libusb_device* device = nthDevice(list, count, index, found);
  if (device) {
    // Set before the open is tried, since failOpening names the device by it.
    name_ = which + " (USB bus " + std::to_string(libusb_get_bus_number(device)) + ", device " +
            std::to_string(libusb_get_device_address(device)) + ")";
    result = libusb_open(device, &handle_);
  }
  // This drops the list's references too, so device may only be tested against null from here on;
  // an open handle keeps its own reference.
  libusb_free_device_list(list, 1);
  if (!device) {
    close();
    throw PortOpenError("cannot open " + which + ": " +
                        (found == 0 ? std::string("no CH341A (USB 1a86:5512) is attached")
                                    : "only " + std::to_string(found) + " CH341A attached"));
  }
  if (result != 0) failOpening("open", result);
  // Must come before the claim, which is when a kernel driver is detached. The result is ignored:
  // where this is not supported, the claim itself tells whether the interface can be had.
  libusb_set_auto_detach_kernel_driver(handle_, 1);
  result = libusb_claim_interface(handle_, kInterface);
  if (result != 0) failOpening("claim", result);
  claimed_ = true;
  // The masks merge both sockets, so a limit is kept for any socket's edge; an unwired line adds
  // no bit.
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    auto add = [&](Line line, std::uint8_t& pins) {
      if (wiring.wired(socket, line)) pins |= static_cast<std::uint8_t>(1u << wiring.pin(socket, line));
    };
    add(Line::Clk, clockPins_);
    add(Line::Cs, selectPins_);
    add(Line::Di, dataInPins_);
  }
  // The latch byte comes first, then the directions: with D0, D3 and D5 as outputs the second byte
  // is 0x40 | 0x29 = 0x69. The zero latch also matches queuedLevels_, which starts at 0.
  queued_ = {kUioOut, static_cast<std::uint8_t>(kUioDirection | (outputPins() & kOutputPins))};
  std::vector<std::uint64_t> none;
  // Calls exchange rather than transfer, so that a failure here becomes a PortOpenError and not
  // the fatal stop.
  if (const std::optional<TransferFailure> failure = exchange(none)) {
    close();
    throw PortOpenError("cannot set up the pins of " + name_ + ": " + failure->reason);
  }
}

void Ch341aPort::failOpening(const char* step, int error) {
  close();
  throw PortOpenError("cannot " + std::string(step) + " " + name_ + ": " + reasonOf(error));
}

Ch341aPort::~Ch341aPort() {
  try {
    flush();
    releasePins();
  } catch (const platform::Error&) {
    // The device failed on the way out: it has been reported, and it is left alone.
  }
  close();
}

// The board's pull-ups take released lines high. With every line low, CLK
// goes first, so that no clock edge meets a chip selected by CS rising.
void Ch341aPort::releasePins() {
  if (stopped()) return;
  std::uint64_t clkPins = 0;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket)
    if (wiring().wired(socket, Line::Clk)) clkPins |= std::uint64_t{1} << wiring().pin(socket, Line::Clk);
  // All outputs low, then the CLK pins released, then the rest. With the default wiring the bytes
  // are 0x80, 0x61 and 0x40.
  queued_.push_back(kUioOut);
  queued_.push_back(static_cast<std::uint8_t>(kUioDirection | (outputPins() & ~clkPins & kOutputPins)));
  queued_.push_back(kUioDirection);
  flush();
}

// Can be called at any stage of the opening, and again later, as each field is reset once dealt
// with. The order matters: transfers go before the handle, the interface before the handle that
// claimed it, and the context last.
void Ch341aPort::close() {
  if (!abandoned_) {
    libusb_free_transfer(out_);
    for (libusb_transfer* in : ins_) libusb_free_transfer(in);
  }
  out_ = nullptr;
  ins_.clear();
  if (claimed_) libusb_release_interface(handle_, kInterface);
  claimed_ = false;
  if (handle_) libusb_close(handle_);
  handle_ = nullptr;
  if (context_) libusb_exit(context_);
  context_ = nullptr;
}

// Before a sub-command that ends a timed interval, the delay it still needs.
void Ch341aPort::queueOutputs(std::uint64_t levels) {
  const auto pins = static_cast<std::uint8_t>(levels & kOutputPins);
  // Edges are taken against the last levels queued, not the last sent, so several changes can wait
  // in one batch.
  const auto changed = static_cast<std::uint8_t>(pins ^ queuedLevels_);
  const auto rose = static_cast<std::uint8_t>(changed & pins);
  const auto fell = static_cast<std::uint8_t>(changed & ~pins);
  const bool clockRises = (rose & clockPins_) != 0;
  const bool clockFalls = (fell & clockPins_) != 0;
  const bool selectRises = (rose & selectPins_) != 0;
  const bool dataInChanges = (changed & dataInPins_) != 0;
  if (clockRises) {
    // These waits overlap rather than add up, as each call counts the delays queued by the one
    // before. At 1.8 V, with CLK fallen and CS risen at the same stamp, the first queues 2 µs,
    // which already covers the 375 ns of CS setup.
    holdSince(stamps_.clockFell, limits_.clockLow);
    holdSince(stamps_.selectRose, limits_.selectSetup);
    holdSince(stamps_.dataInChanged, limits_.dataInSetup);
  }
  if (clockFalls) holdSince(stamps_.clockRose, limits_.clockHigh);
  if (selectRises) holdSince(stamps_.selectFell, limits_.selectLow);
  if (dataInChanges) holdSince(stamps_.clockRose, limits_.dataInHold);
  queuedLevels_ = pins;
  queued_.push_back(static_cast<std::uint8_t>(kUioOut | pins));
  // Stamped after the delays above were counted, so each stamp is the moment of the change itself.
  if (clockRises) stamps_.clockRose = heldNanos_;
  if (clockFalls) stamps_.clockFell = heldNanos_;
  if (selectRises) stamps_.selectRose = heldNanos_;
  if (fell & selectPins_) stamps_.selectFell = heldNanos_;
  if (dataInChanges) stamps_.dataInChanged = heldNanos_;
}

void Ch341aPort::queueInputRead() {
  holdSince(stamps_.clockRose, limits_.dataOutValid);
  holdSince(stamps_.selectRose, limits_.statusValid);
  queued_.push_back(kUioIn);
}

void Ch341aPort::holdSince(std::optional<std::uint64_t> stamp, std::uint32_t limitNanos) {
  // No stamp means no such edge in this exchange, so there is nothing to wait for.
  if (!stamp) return;
  const std::uint64_t held = heldNanos_ - *stamp;
  const std::uint64_t needed = withMargin(limitNanos);
  if (held >= needed) return;
  // Rounded up to whole microseconds: a 1000 ns limit needs 1500 ns with its margin, so 2 µs from
  // a fresh stamp; 250 ns needs 375 ns, so 1 µs.
  const std::uint64_t micros = (needed - held + 999) / 1000;
  // The delay shares its byte with the command's top two bits, so it must stay below 64. The
  // longest limit in the supply table gives 2, the byte 0xC2.
  queued_.push_back(static_cast<std::uint8_t>(kUioDelay | micros));
  heldNanos_ += micros * 1000;
}

// The next transfer reaches the device a USB packet later, tens of
// microseconds: everything sent has held long enough by then.
void Ch341aPort::transfer(std::vector<std::uint64_t>& inputs) {
  if (queued_.empty()) return;
  stamps_ = {};
  if (const std::optional<TransferFailure> failure = exchange(inputs))
    stopAnswering(name_ + " stopped answering: " + failure->reason);
}

// Packets of 30 sub-commands: with every reply's IN transfer waiting, the
// reads may fall anywhere.
void Ch341aPort::packQueued() {
  packets_.clear();
  packetReads_.clear();
  // 65 queued sub-commands make packets of 30, 30 and 5, which are 32, 32 and 7 bytes long.
  for (std::size_t first = 0; first < queued_.size(); first += kSubcommandsPerPacket) {
    const auto last =
        queued_.begin() + static_cast<std::ptrdiff_t>(std::min(queued_.size(), first + kSubcommandsPerPacket));
    const auto from = queued_.begin() + static_cast<std::ptrdiff_t>(first);
    packets_.push_back(kUioStream);
    packets_.insert(packets_.end(), from, last);
    packets_.push_back(kUioEnd);
    // Counting bytes equal to kUioIn finds just the reads, because the output, direction and delay
    // sub-commands each have a top bit set. A packet without reads still gets its 0 here.
    packetReads_.push_back(static_cast<std::size_t>(std::count(from, last, kUioIn)));
  }
}

namespace {

// Runs inside libusb's event handling, called from awaitTransfers. It only records the outcome; a
// short transfer counts as failed too, so that the others are cancelled instead of running to
// their timeouts.
void LIBUSB_CALL transferEnded(libusb_transfer* transfer) {
  auto& inFlight = *static_cast<TransfersInFlight*>(transfer->user_data);
  if (transfer->status != LIBUSB_TRANSFER_COMPLETED || transfer->actual_length != transfer->length)
    inFlight.failed = true;
  if (--inFlight.count == 0) inFlight.allEnded = 1;
}

// The error a transfer's end stands for, as libusb's synchronous calls give it.
int errorOfStatus(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return 0;
    case LIBUSB_TRANSFER_TIMED_OUT: return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE: return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW: return LIBUSB_ERROR_OVERFLOW;
    default: return LIBUSB_ERROR_IO;
  }
}

}  // namespace

std::optional<Ch341aPort::TransferFailure> Ch341aPort::exchange(std::vector<std::uint64_t>& inputs) {
  packQueued();
  // Emptied before anything is sent, so a failed exchange leaves nothing behind to be sent a
  // second time.
  queued_.clear();
  std::size_t replies = 0;
  std::size_t reads = 0;
  for (const std::size_t packetReads : packetReads_) {
    replies += packetReads > 0;
    reads += packetReads;
  }
  // Transfers are allocated when first needed and reused; ins_ grows to the largest number of
  // replies so far and never shrinks before close.
  if (!out_) out_ = libusb_alloc_transfer(0);
  while (ins_.size() < replies) ins_.push_back(libusb_alloc_transfer(0));
  if (!out_ || std::ranges::find(ins_, nullptr) != ins_.end()) return TransferFailure{"out of memory"};
  // Sized before any transfer is filled: they point into this buffer, and a later resize could
  // move it under them.
  reply_.resize(reads);
  inFlight_.failed = false;
  submitted_.clear();
  // The first failure stands; the transfers already submitted are still waited for.
  std::optional<TransferFailure> failure;
  std::size_t in = 0;
  std::size_t offset = 0;
  // Packets with 2, 0 and 3 reads use two IN transfers, at offsets 0 and 2 of a 5-byte reply.
  for (const std::size_t packetReads : packetReads_) {
    if (packetReads == 0) continue;
    libusb_fill_bulk_transfer(ins_[in], handle_, kBulkIn, reply_.data() + offset, static_cast<int>(packetReads),
                              transferEnded, &inFlight_, kTimeoutMillis);
    offset += packetReads;
    if (!failure) failure = submit(ins_[in]);
    ++in;
  }
  libusb_fill_bulk_transfer(out_, handle_, kBulkOut, packets_.data(), static_cast<int>(packets_.size()), transferEnded,
                            &inFlight_, kTimeoutMillis);
  if (!failure) failure = submit(out_);
  // Cancelling does not end a transfer at once, so the wait below is still needed before the
  // buffers can be used again.
  if (failure) cancelInFlight();
  const std::optional<TransferFailure> waitFailure = awaitTransfers();
  if (failure) return failure;
  if (waitFailure) return waitFailure;
  if (std::optional<TransferFailure> endFailure = failureOf(replies)) return endFailure;
  // Reached only when the whole exchange succeeded, so a failure adds no partial reads to inputs.
  for (const std::uint8_t levels : reply_) inputs.push_back(levels);
  return std::nullopt;
}

std::optional<Ch341aPort::TransferFailure> Ch341aPort::submit(libusb_transfer* transfer) {
  transfer->status = LIBUSB_TRANSFER_COMPLETED;
  const int result = libusb_submit_transfer(transfer);
  if (result != 0) {
    transfer->status = LIBUSB_TRANSFER_CANCELLED;  // it never went: nothing of it to report
    return TransferFailure{reasonOf(result)};
  }
  // Counting after the submission is early enough, as callbacks run only once awaitTransfers
  // handles events.
  ++inFlight_.count;
  inFlight_.allEnded = 0;
  submitted_.push_back(transfer);
  return std::nullopt;
}

std::optional<Ch341aPort::TransferFailure> Ch341aPort::awaitTransfers() {
  bool cancelled = false;
  while (inFlight_.count > 0) {
    // One second bounds a single pass, not the whole wait: the loop goes on until the count is 0,
    // and each transfer's own timeout brings that about.
    timeval wait{1, 0};
    const int result = libusb_handle_events_timeout_completed(context_, &wait, &inFlight_.allEnded);
    // An interrupted call is simply repeated. After any other error the callbacks can no longer be
    // waited for, so close must not free the transfers.
    if (result != 0 && result != LIBUSB_ERROR_INTERRUPTED) {
      abandoned_ = true;
      return TransferFailure{reasonOf(result)};
    }
    if (inFlight_.failed && !cancelled) {
      cancelInFlight();
      cancelled = true;
    }
  }
  return std::nullopt;
}

// A transfer that has ended already is not found; its callback has run or
// comes with the next events, as for the others.
void Ch341aPort::cancelInFlight() {
  for (libusb_transfer* transfer : submitted_) libusb_cancel_transfer(transfer);
}

std::optional<Ch341aPort::TransferFailure> Ch341aPort::failureOf(std::size_t replies) const {
  // Only the first replies entries belong to this exchange; those beyond it keep the status of an
  // earlier, larger one.
  const std::span<libusb_transfer* const> used(ins_.data(), replies);
  // Cancelled replies are passed over at first, since they usually follow from another transfer's
  // failure, which is the reason worth reporting.
  for (const libusb_transfer* transfer : used)
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED && transfer->status != LIBUSB_TRANSFER_CANCELLED)
      return TransferFailure{reasonOf(errorOfStatus(transfer->status))};
  if (out_->status != LIBUSB_TRANSFER_COMPLETED) return TransferFailure{reasonOf(errorOfStatus(out_->status))};
  if (out_->actual_length != out_->length)
    return TransferFailure{"it took " + std::to_string(out_->actual_length) + " of " + std::to_string(out_->length) +
                           " bytes"};
  // What is left is a reply cancelled or cut short although the command bytes all went out,
  // reported as, say, 1 of 3 pin reads.
  for (const libusb_transfer* transfer : used)
    if (transfer->status == LIBUSB_TRANSFER_CANCELLED || transfer->actual_length != transfer->length)
      return TransferFailure{"it answered " + std::to_string(transfer->actual_length) + " of " +
                             std::to_string(transfer->length) + " pin reads"};
  return std::nullopt;
}

}  // namespace ports
