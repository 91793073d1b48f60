// An FTDI FT232H, FT2232H or FT4232H as its USB host sees it: descriptors,
// the vendor requests of FTDI's serial protocol, the bulk endpoints of each
// channel, and channel A's MPSSE, whose pins drive the simulated adapter's
// chips through a board with the given wiring. The in-process stand-in of
// libftdi1 and the USB/IP server of the kernel tests both drive it.
//
// Each command takes its time on the adapter's timeline as the MPSSE would
// execute it: a clocked bit its clock period at the divisor set, every
// other command as little as is plausible, so that nothing relies on a
// command being slow; the pin changes and reads reach the simulated chips
// at those times, and the chips judge them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"
#include "support/sim_board.h"
#include "support/usb_device.h"

namespace testsupport {

class FtdiDevice final : public UsbDevice {
 public:
  enum class Chip { Ft232h, Ft2232h, Ft4232h };
  static constexpr std::uint16_t kVendor = 0x0403;
  // A high-speed bulk packet; each IN packet starts with two modem status bytes.
  static constexpr std::size_t kPacketBytes = 512;
  static constexpr std::size_t kStatusBytes = 2;

  FtdiDevice(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip, std::string serial);

  std::vector<std::uint8_t> deviceDescriptor() const override;
  std::vector<std::uint8_t> configurationDescriptor() const override;
  std::optional<std::vector<std::uint8_t>> stringDescriptor(std::uint8_t index) const override;
  std::optional<std::vector<std::uint8_t>> control(const UsbSetup& setup,
                                                   const std::vector<std::uint8_t>& data) override;
  bool bulkOut(std::uint8_t endpoint, const std::vector<std::uint8_t>& data) override;
  std::optional<std::vector<std::uint8_t>> bulkIn(std::uint8_t endpoint, std::size_t length) override;

  // The shortest times the pins showed, in nanoseconds, over the wired
  // sockets: CLK high, CLK low, CS low, and from a rising edge of CLK or CS
  // to a read of DO while the socket is selected (the delay the chip needs
  // before DO shows the new bit or its status). The first CS low is also
  // noted alone: it starts when the open drives the pin that its pull-up
  // held high until then.
  struct PinTiming {
    static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t clockHigh = kNever;
    std::uint64_t clockLow = kNever;
    std::uint64_t csLow = kNever;
    std::uint64_t readAfterRise = kNever;
    std::uint64_t firstCsLow = kNever;
  };
  const PinTiming& pinTiming() const { return timing_; }
  // The CLK rate the MPSSE runs at now, from its divisor and divide-by-5.
  double clockKhz() const;
  // The device's own buffer for answers waiting for the host.
  std::size_t answerBufferBytes() const;
  // Answer bytes the MPSSE made that the host has not read yet.
  std::size_t answerBytesWaiting() const { return held_.size() + answers_.size(); }

  // The command processor takes this many bytes per master cycle, where
  // the back-end counts on one at most.
  void runCommandsFaster(unsigned bytesPerCycle) { commandBytesPerCycle_ = bytesPerCycle; }
  // A program before left three-phase data clocking on (AN_108, 0x8C):
  // each bit then holds its data a further half period with CLK low.
  void leaveThreePhaseClockingOn() { threePhase_ = true; }
  bool threePhaseClocking() const { return threePhase_; }

  // Bits shifted by clocked data commands.
  int clockedBits() const { return clockedBits_; }
  // Times an answer was read before "send immediate" pushed it out, so that
  // it came only when the latency timer ran out.
  int latencyWaits() const { return latencyWaits_; }
  // Pin levels the device drives now and the directions (1 = output).
  std::uint16_t pinLevels() const { return levels_; }
  std::uint16_t pinDirections() const { return directions_; }

  // What happened, in order: "bad command XX" for each command the MPSSE
  // did not know, "loopback on", and "answer buffer overflow" when more
  // answers wait than the chip can hold: the MPSSE then stalls and the OUT
  // transfer that caused it never completes. A host driving the device
  // notes its own steps in the same list.
  const std::vector<std::string>& events() const { return events_; }
  void note(std::string event) { events_.push_back(std::move(event)); }

 private:
  // What a channel keeps apart from the others: its mode and latency timer.
  struct Channel {
    std::uint8_t bitMode = 0;
    std::uint8_t latencyMillis = 16;
  };
  std::size_t channelCount() const;
  // The channel that endpoint belongs to (0x81/0x02 channel A, 0x83/0x04 B...).
  std::optional<std::size_t> channelOfEndpoint(std::uint8_t endpoint) const;
  std::optional<std::vector<std::uint8_t>> vendorRequest(const UsbSetup& setup, Channel& channel);
  void setBitMode(Channel& channel, std::uint8_t mode);
  std::vector<std::uint8_t> packets(std::vector<std::uint8_t> data, std::size_t length) const;

  void decode(const std::uint8_t* bytes, std::size_t size);
  // Runs one clocked data command, keeping the bits it reads as answers.
  void clockData(std::uint8_t command, std::size_t bits, const std::uint8_t* data);
  void pulseClock(std::size_t pulses);
  std::uint64_t halfPeriodCycles() const;
  std::uint8_t readPins(bool high);
  void setPins(bool high, std::uint8_t value, std::uint8_t directions);
  std::uint16_t shownLevels() const;
  void drive(std::uint16_t levels) { drive(levels, directions_); }
  void drive(std::uint16_t levels, std::uint16_t directions);
  void noteDoRead();
  // Time for count cycles of the 60 MHz master clock.
  void elapseCycles(std::uint64_t count);
  void waitForMicroframe();
  bool mpsse() const;

  sim::Adapter& adapter_;
  SimBoard board_;
  ports::Wiring wiring_;
  const Chip chip_;
  const std::string serial_;
  std::vector<Channel> channels_;
  PinTiming timing_;
  std::uint64_t commandBytesPerCycle_ = 1;
  std::uint64_t commandBytes_ = 0;  // command bytes taken, of which commandCycles_ took their time
  std::uint64_t commandCycles_ = 0;
  std::uint64_t cycles_ = 0;  // master cycles run, of which whole nanoseconds went on the timeline
  std::array<std::uint64_t, ports::kSocketCount> clockEdgeAt_{};
  std::array<std::uint64_t, ports::kSocketCount> csFellAt_{};
  std::array<std::uint64_t, ports::kSocketCount> risingEdgeAt_{};
  std::array<bool, ports::kSocketCount> csRose_{};
  bool divideBy5_ = true;
  bool threePhase_ = false;
  unsigned divisor_ = 0;
  std::uint8_t shiftRegister_ = 0;
  std::vector<std::string> events_;
  int latencyWaits_ = 0;
  int clockedBits_ = 0;
  std::uint16_t levels_ = 0;
  std::uint16_t directions_ = 0;
  std::vector<std::uint8_t> pending_;  // a command not yet complete
  std::vector<std::uint8_t> answers_;  // answers pushed out to the host
  std::vector<std::uint8_t> held_;     // answers still in the chip's buffer
};

// The chips as prog93's --port ftdi finds them by default: channel A wired
// as the back-end's default wiring, to the adapter's two sockets.
std::unique_ptr<UsbDevice> makeServedFt2232h(sim::Adapter& adapter);
std::unique_ptr<UsbDevice> makeServedFt232h(sim::Adapter& adapter);

}  // namespace testsupport
