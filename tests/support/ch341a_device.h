// A CH341A (USB 1a86:5512, its EPP/I2C/SPI mode) as its host sees it: the
// descriptors it reports, and its public command set on the bulk
// endpoints. Every byte sent is decoded: UIO stream commands (0xAB) with
// their direction, output, input, delay and end sub-commands, one command
// per 32-byte packet. The pins drive the simulated adapter's chips through
// a board with the given wiring, and each packet that read pins has a reply
// of its own on the bulk IN endpoint.
//
// The device keeps its time on the simulated adapter's timeline, so that
// the chips behind it are judged by the time they really get: each packet
// on the bus and each sub-command advances it. The adapter's own accesses
// take no time (a device's rig).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"
#include "support/sim_board.h"
#include "support/usb_device.h"

namespace testsupport {

// What a bulk packet of that many data bytes takes on a full-speed bus
// (USB 2.0, chapters 5 and 8).
std::uint64_t fullSpeedBulkNanos(std::size_t dataBytes);

class Ch341aDevice final : public UsbDevice {
 public:
  static constexpr std::uint8_t kBulkOut = 0x02;
  static constexpr std::uint8_t kBulkIn = 0x82;
  static constexpr std::uint8_t kInterruptIn = 0x81;

  // Its pins D0-D7 wired to the adapter's sockets as wiring says.
  Ch341aDevice(sim::Adapter& adapter, const ports::Wiring& wiring);

  std::vector<std::uint8_t> deviceDescriptor() const override;
  std::vector<std::uint8_t> configurationDescriptor() const override;
  std::optional<std::vector<std::uint8_t>> stringDescriptor(std::uint8_t index) const override;
  // The device answers no vendor request of its own the back-end would use.
  std::optional<std::vector<std::uint8_t>> control(const UsbSetup& setup,
                                                   const std::vector<std::uint8_t>& data) override;
  // Runs the transfer's packets, 32 bytes each, as they arrive. NAKed
  // while a reply is unread and the device holds off.
  bool bulkOut(std::uint8_t endpoint, const std::vector<std::uint8_t>& data) override;
  // The oldest unread reply; the interrupt endpoint never has anything.
  std::optional<std::vector<std::uint8_t>> bulkIn(std::uint8_t endpoint, std::size_t length) override;

  // While a packet's reply waits to be taken, the device takes no further
  // OUT packet (it NAKs).
  void holdOffWhileAReplyIsUnread() { holdOff_ = true; }
  // A device that runs each sub-command other than a delay in nanos (750
  // as measured), and each microsecond of a delay in delayNanosPerMicro:
  // a faster one than the back-end may count on.
  void runAt(std::uint64_t nanos, std::uint64_t delayNanosPerMicro = 1000) {
    subcommandNanos_ = nanos;
    delayNanosPerMicro_ = delayNanosPerMicro;
  }
  // Each protocol error is told on standard error too, as it happens
  // ("CH341A device: " and the text), for a device served to another program.
  void tellProtocolErrors() { tellProtocolErrors_ = true; }
  // The output latch as a program before this one left it.
  void leaveLatchAt(std::uint8_t levels) { latch_ = levels & 0x3F; }

  // The oldest unread reply: its size, and when it was ready on the timeline.
  struct UnreadReply {
    std::size_t bytes;
    std::uint64_t readyAtNanos;
  };
  std::optional<UnreadReply> unreadReply() const;

  long pinReads() const { return pinReads_; }
  // Rising edges of socket 1's CLK while its CS is high: the clock cycles
  // the chip saw.
  long chipClockCycles() const { return chipClockCycles_; }
  void resetCounts() { pinReads_ = chipClockCycles_ = 0; }
  // Whatever the host sent that the device does not allow, one text each;
  // empty when every byte was right.
  const std::vector<std::string>& protocolErrors() const { return errors_; }
  // The pins set as outputs by the last direction sub-command.
  std::uint8_t outputPins() const { return direction_; }
  // The levels the output pins drove when a direction sub-command first
  // made any pin an output; nothing while none has.
  std::optional<std::uint8_t> levelsFirstDriven() const { return levelsFirstDriven_; }
  // The datasheet timing limits the chips behind the device saw broken.
  std::vector<std::string> chipTimingViolations() const { return adapter_.timingViolations(); }

 private:
  struct Reply {
    std::vector<std::uint8_t> levels;
    std::uint64_t readyAtNanos;
  };

  void protocolError(std::string text);
  void runPacket(const std::uint8_t* bytes, std::size_t size);
  std::uint8_t readPins();
  void driveBoard();

  sim::Adapter& adapter_;
  SimBoard board_;
  std::uint8_t csPin_ = 0;  // socket 1's CS and CLK pins, as masks
  std::uint8_t clkPin_ = 0;

  bool holdOff_ = false;
  bool tellProtocolErrors_ = false;
  std::uint64_t subcommandNanos_ = 750;
  std::uint64_t delayNanosPerMicro_ = 1000;

  std::uint8_t direction_ = 0;     // D0-D5: 1 = output
  std::uint8_t latch_ = 0;         // the output levels of D0-D5
  std::uint8_t pinLevels_ = 0xFF;  // what the board's lines show
  std::optional<std::uint8_t> levelsFirstDriven_;
  std::deque<Reply> replies_;  // unread, a packet each

  long pinReads_ = 0;
  long chipClockCycles_ = 0;
  std::vector<std::string> errors_;
};

// The second socket of the served device's board, on the pins the
// back-end's default wiring leaves free, as --pins names them.
inline constexpr const char* kServedSecondSocketPins = "cs2=D1,clk2=D2,di2=D4,do2=D6";

// The device as the USB/IP server of the kernel tests serves it, holding off
// OUT packets while a reply is unread and telling its protocol errors:
// socket 1 wired as the back-end's default wiring has it, socket 2 as
// kServedSecondSocketPins adds it.
std::unique_ptr<UsbDevice> makeServedCh341a(sim::Adapter& adapter);

}  // namespace testsupport
