// An FTDI MPSSE chip that exists only inside the test executable: the
// libftdi1 calls of the back-end are answered here (the test binary is
// linked with them wrapped) as libftdi1 makes them of a device, by control
// and bulk transfers to the USB-level model of the chip, whose pins drive
// the simulated adapter's chips through a board with the given wiring.
// With no fake alive no device is plugged in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"
#include "support/ftdi_device.h"

namespace testsupport {

class FakeFtdi {
 public:
  using Chip = FtdiDevice::Chip;
  using PinTiming = FtdiDevice::PinTiming;

  FakeFtdi(sim::Adapter& adapter, const ports::Wiring& wiring, Chip chip = Chip::Ft232h, std::string serial = "FT0001");
  ~FakeFtdi();
  FakeFtdi(const FakeFtdi&) = delete;
  FakeFtdi& operator=(const FakeFtdi&) = delete;

  const PinTiming& pinTiming() const { return device_.pinTiming(); }
  double clockKhz() const { return device_.clockKhz(); }
  std::size_t answerBufferBytes() const { return device_.answerBufferBytes(); }

  // Faults of the open: the user may not open the device; another program
  // or driver has claimed it.
  void denyAccess() { denied_ = true; }
  void claimElsewhere() { claimed_ = true; }
  // After count more writes or reads, every one fails as libftdi1's do on
  // an unplugged device: a read with libusb's code for it, a write with -1.
  void unplugAfter(int count) { failAfter(count, Failure::Unplugged); }
  // After count more writes or reads, no transfer completes, as on a device
  // that hung: each write or read waits libftdi1's timeout for it, noted as
  // "write timed out after N ms" or "read ...", and then fails (a read
  // with libusb's timeout code).
  void hangAfter(int count) { failAfter(count, Failure::Hung); }
  // The next write takes only part of its bytes.
  void shortenNextWrite() { shortWrite_ = true; }
  // Answers never come back (reads give nothing).
  void mute() { muted_ = true; }
  void runCommandsFaster(unsigned bytesPerCycle) { device_.runCommandsFaster(bytesPerCycle); }
  void leaveThreePhaseClockingOn() { device_.leaveThreePhaseClockingOn(); }
  bool threePhaseClocking() const { return device_.threePhaseClocking(); }

  int clockedBits() const { return device_.clockedBits(); }
  // USB writes, and those of them that asked for an answer (a round trip).
  int writes() const { return writes_; }
  int roundTrips() const { return roundTrips_; }
  void resetCounts() { writes_ = roundTrips_ = 0; }
  // The library calls but the data, among the device's own events:
  // "open 6014 FT0001", "interface A", "reset", "bitmode 00 00", "flush",
  // "close", "free while open".
  const std::vector<std::string>& calls() const { return device_.events(); }
  // True when the device is open (between a successful open and its close).
  bool isOpen() const { return open_; }
  int latencyWaits() const { return device_.latencyWaits(); }
  std::uint16_t pinLevels() const { return device_.pinLevels(); }
  std::uint16_t pinDirections() const { return device_.pinDirections(); }

  // Called from the wrapped library calls.
  struct Api;

 private:
  FtdiDevice device_;
  bool denied_ = false;
  bool claimed_ = false;
  bool open_ = false;
  bool shortWrite_ = false;
  bool muted_ = false;
  enum class Failure { Unplugged, Hung };
  void failAfter(int count, Failure failure) {
    transfersLeft_ = count;
    failure_ = failure;
  }
  int transfersLeft_ = -1;  // negative: no failure planned
  Failure failure_ = Failure::Unplugged;
  int writes_ = 0;
  int roundTrips_ = 0;
  // What libftdi1 keeps of the last bulk IN transfer beyond what was asked.
  std::vector<std::uint8_t> readBuffer_;
};

}  // namespace testsupport
