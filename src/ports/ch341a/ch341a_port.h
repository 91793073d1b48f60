// A CH341A USB programmer (USB 1a86:5512) in its bit-bang mode, through
// libusb-1.0. Its data pins D0-D7 carry the socket lines as the wiring table
// says; D0-D5 can be outputs, all of them inputs. Pin levels and pin reads
// go out as a stream of UIO commands (0xAB) in 32-byte bulk packets, and the
// levels read by each packet come back on the bulk IN endpoint as a reply of
// their own. The device may take no further packet while a reply is unread,
// so the IN transfers of an exchange's replies are submitted before the OUT
// transfer that carries all its packets (libusb's asynchronous transfers):
// each reply is taken as soon as it is ready, and the replies of a frame's
// packets come back together, in one round trip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports/bitbang/bitbang_port.h"
#include "ports/chip_supply.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;

namespace ports {

// The device's USB identity and its protocol, as its command set fixes them.
namespace ch341a {
constexpr std::uint16_t kVendorId = 0x1A86;
constexpr std::uint16_t kProductId = 0x5512;
constexpr int kInterface = 0;
constexpr unsigned char kBulkOut = 0x02;
constexpr unsigned char kBulkIn = 0x82;
constexpr std::size_t kPacketBytes = 32;      // one command a packet
constexpr std::uint8_t kUioStream = 0xAB;     // the command: UIO sub-commands up to End
constexpr std::uint8_t kUioIn = 0x00;         // read D0-D7: one byte of the answer
constexpr std::uint8_t kUioDirection = 0x40;  // | the D0-D5 pins that are outputs
constexpr std::uint8_t kUioOut = 0x80;        // | the levels of D0-D5
constexpr std::uint8_t kUioDelay = 0xC0;      // | microseconds to wait
constexpr std::uint8_t kUioEnd = 0x20;
constexpr std::uint8_t kOutputPins = 0x3F;      // D0-D5
constexpr std::uint8_t kSubcommandKind = 0xC0;  // the top two bits
constexpr unsigned kTimeoutMillis = 1000;

// The transfers of one exchange still in flight, as their callbacks count them.
struct TransfersInFlight {
  int count = 0;
  int allEnded = 0;     // nonzero once count is back at 0
  bool failed = false;  // one ended otherwise than completed
};
}  // namespace ch341a

class Ch341aPort final : public BitBangPort {
 public:
  // Opens the index-th CH341A attached (from 1), claims it and makes the
  // wiring's output pins outputs, all low (the latch is set first, so no
  // pin shows what an earlier program left in it). Throws PortOpenError naming the
  // device and the reason: none attached, no permission, held by another
  // program. The device's own delay sub-commands keep each of limits with
  // half as much again in hand, never its sub-commands' pace: a faster
  // device keeps them all the same.
  Ch341aPort(int index, const Wiring& wiring, const LineLimits& limits = slowestChipSupply().limits);
  // Sends what is still held back, makes every pin an input again, so that
  // nothing drives the chip once the program has ended, then releases and
  // closes the device.
  ~Ch341aPort() override;
  Ch341aPort(const Ch341aPort&) = delete;
  Ch341aPort& operator=(const Ch341aPort&) = delete;

  // Pins D0-D7; D0-D5 can be outputs.
  static const PinSet& pinSet();
  // One socket as a simple 93Cxx adapter on the 25xx socket wires it: CS D0,
  // CLK D3 (SCK), DI D5 (MOSI), DO D7 (MISO); ORG left to the board.
  static Wiring defaultWiring();

 protected:
  void queueOutputs(std::uint64_t levels) override;
  void queueInputRead() override;
  // A device that fails, is unplugged or answers short is the fatal stop;
  // after it nothing more is sent.
  void transfer(std::vector<std::uint64_t>& inputs) override;

 private:
  // Why talking to the device failed, in words that follow "stopped
  // answering: ".
  struct TransferFailure {
    std::string reason;
  };

  // Sends the queued sub-commands and reads the answer of their input
  // reads; nothing when that worked, else why not.
  std::optional<TransferFailure> exchange(std::vector<std::uint64_t>& inputs);
  // Puts the queued sub-commands into packets_, 30 a packet, noting each
  // packet's pin reads in packetReads_.
  void packQueued();
  // Submits the transfer, counting it in flight; why not when it failed.
  std::optional<TransferFailure> submit(libusb_transfer* transfer);
  // Handles libusb's events until every transfer submitted has ended; the
  // first to fail is cancelled with the rest.
  std::optional<TransferFailure> awaitTransfers();
  void cancelInFlight();
  // Why the exchange failed, from the transfers' ends; nothing when it did not.
  std::optional<TransferFailure> failureOf(std::size_t replies) const;
  // Queues the delay sub-command that makes the interval since stamp last
  // the limit with its margin, if the delays since have not.
  void holdSince(std::optional<std::uint64_t> stamp, std::uint32_t limitNanos);
  void releasePins();
  void close();
  [[noreturn]] void failOpening(const char* step, int error);

  LineLimits limits_;
  std::string name_;  // "CH341A 1 (USB bus 3, device 7)"
  libusb_context* context_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
  bool claimed_ = false;
  std::vector<std::uint8_t> queued_;  // UIO sub-commands not yet sent
  std::uint8_t queuedLevels_ = 0;     // of the last output sub-command queued
  // The CLK, CS and DI pins of both sockets.
  std::uint8_t clockPins_ = 0;
  std::uint8_t selectPins_ = 0;
  std::uint8_t dataInPins_ = 0;
  // The delays queued so far, in nanoseconds: the only time the stream is
  // sure to take.
  std::uint64_t heldNanos_ = 0;
  // When, in heldNanos_, the lines last changed in this exchange; nothing
  // when not since the last one, which the bus keeps far apart.
  struct LineChanges {
    std::optional<std::uint64_t> clockRose, clockFell, selectRose, selectFell, dataInChanged;
  };
  LineChanges stamps_;
  // Kept between exchanges, so a frame allocates nothing.
  std::vector<std::uint8_t> packets_;
  std::vector<std::size_t> packetReads_;
  std::vector<std::uint8_t> reply_;  // every reply of the exchange, in order
  libusb_transfer* out_ = nullptr;
  std::vector<libusb_transfer*> ins_;        // one for each packet of the exchange that reads pins
  std::vector<libusb_transfer*> submitted_;  // of the exchange under way
  ch341a::TransfersInFlight inFlight_;
  // An exchange that could not wait for its transfers: they may still be in
  // flight, so they are never freed.
  bool abandoned_ = false;
};

}  // namespace ports
