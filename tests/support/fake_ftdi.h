// An FTDI MPSSE chip that exists only inside the test executable: the
// libftdi1 calls of the back-end are answered here (the test binary is
// linked with them wrapped), every byte written is decoded as an MPSSE
// command, and the pins drive the simulated adapter's chips through a board
// with the given wiring. With no fake alive no device is plugged in.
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
#include <string>
#include <vector>

#include <limits>

#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"
#include "support/sim_board.h"

namespace testsupport {

class FakeFtdi {
 public:
  enum class Chip { Ft232h, Ft2232h, Ft4232h };

  FakeFtdi(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip = Chip::Ft232h,
           std::string serial = "FT0001");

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
  ~FakeFtdi();
  FakeFtdi(const FakeFtdi&) = delete;
  FakeFtdi& operator=(const FakeFtdi&) = delete;

  // Faults of the open: the user may not open the device; another program
  // or driver has claimed it.
  void denyAccess() { denied_ = true; }
  void claimElsewhere() { claimed_ = true; }
  // After count more writes or reads, every one fails as for an unplugged device.
  void unplugAfter(int count) { transfersLeft_ = count; }
  // The next write takes only part of its bytes.
  void shortenNextWrite() { shortWrite_ = true; }
  // Answers never come back (reads give nothing).
  void mute() { muted_ = true; }
  // The command processor takes this many bytes per master cycle, where
  // the back-end counts on one at most.
  void runCommandsFaster(unsigned bytesPerCycle) { commandBytesPerCycle_ = bytesPerCycle; }
  // A program before left three-phase data clocking on (AN_108, 0x8C):
  // each bit then holds its data a further half period with CLK low.
  void leaveThreePhaseClockingOn() { threePhase_ = true; }
  bool threePhaseClocking() const { return threePhase_; }

  // Bits shifted by clocked data commands.
  int clockedBits() const { return clockedBits_; }
  // USB writes, and those of them that asked for an answer (a round trip).
  int writes() const { return writes_; }
  int roundTrips() const { return roundTrips_; }
  void resetCounts() { writes_ = roundTrips_ = 0; }
  // Everything but the data: "open 6014 FT0001", "interface A", "reset",
  // "bitmode 00 00", "flush", "close", "free while open", "bad command XX"
  // for each command the MPSSE did not know, and "answer buffer overflow"
  // when more answers wait than the chip can hold: the MPSSE then stalls
  // and the write that caused it fails as the real one times out.
  const std::vector<std::string>& calls() const { return calls_; }
  // True when the device is open (between a successful open and its close).
  bool isOpen() const { return open_; }
  // Times an answer was read before "send immediate" pushed it out, so that
  // it came only when the latency timer ran out.
  int latencyWaits() const { return latencyWaits_; }
  // Pin levels the device drives now and the directions (1 = output).
  std::uint16_t pinLevels() const { return levels_; }
  std::uint16_t pinDirections() const { return directions_; }

  // Called from the wrapped library calls.
  struct Api;

 private:
  void record(std::string call) { calls_.push_back(std::move(call)); }
  void decode(const std::uint8_t* bytes, int size);
  // Runs one clocked data command; returns its answer bytes.
  void clockData(std::uint8_t command, std::size_t bits, const std::uint8_t* data);
  std::uint8_t readPins(bool high);
  void setPins(bool high, std::uint8_t value, std::uint8_t directions);
  std::uint16_t shownLevels() const;
  void drive(std::uint16_t levels) { drive(levels, directions_); }
  void drive(std::uint16_t levels, std::uint16_t directions);
  void noteDoRead();
  // Time for count cycles of the 60 MHz master clock.
  void elapseCycles(std::uint64_t count);
  void waitForMicroframe();

  sim::Adapter& adapter_;
  SimBoard board_;
  ports::Wiring wiring_;
  PinTiming timing_;
  std::uint64_t commandBytesPerCycle_ = 1;
  std::uint64_t commandBytes_ = 0;   // command bytes taken, of which commandCycles_ took their time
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
  const Chip chip_;
  const std::string serial_;
  std::vector<std::string> calls_;
  bool denied_ = false;
  bool claimed_ = false;
  bool open_ = false;
  bool mpsse_ = false;
  bool shortWrite_ = false;
  bool muted_ = false;
  int transfersLeft_ = -1;  // negative: no failure planned
  int writes_ = 0;
  int roundTrips_ = 0;
  int latencyWaits_ = 0;
  int clockedBits_ = 0;
  std::uint16_t levels_ = 0;
  std::uint16_t directions_ = 0;
  std::vector<std::uint8_t> pending_;  // a command not yet complete
  std::vector<std::uint8_t> answers_;  // answers pushed out to the host
  std::vector<std::uint8_t> held_;     // answers still in the chip's buffer
};

}  // namespace testsupport
