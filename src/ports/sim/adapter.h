// The simulated programmer adapter: a data-register latch, a status register
// whose undriven lines read 1 (pull-ups), and a 93Cxx chip model in each
// occupied socket, wired as the adapter's own wiring table says. It reports
// what its chips drive on DO at any moment to a trace (StatusLineMonitor).
// Its chips keep their datasheet timing on the adapter's timeline; each
// kind of limit broken is told once per socket, on standard error and in
// timingViolations().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/port.h"
#include "ports/sim/chip93cxx.h"
#include "ports/sim/chip_store.h"
#include "ports/sim/datasheet.h"
#include "ports/sim/state_lock.h"
#include "ports/sim/timeline.h"
#include "ports/trace/status_line_monitor.h"

namespace sim {

struct SocketConfig {
  const ChipModel* model = nullptr;  // nullptr: an empty socket
  bool stuckBusy = false;            // never shows ready after a programming instruction
  bool flakyBit = false;             // now and then a data bit of a READ reads inverted
  bool doHeldLow = false;            // the board holds DO low, as a short to ground would, chip or none
};

struct AdapterConfig {
  std::array<SocketConfig, 2> sockets;
  std::uint32_t writeMicros = 3000;  // WRITE and ERASE; ERAL and WRAL take twice as long
  std::string dir;                   // holds socket1.bin and socket2.bin
  // What one access of the data or status register takes on the timeline:
  // 1000 ns is an ISA-bus parallel port. A device model in front of the
  // adapter sets 0 and puts its own time on the timeline with elapse().
  std::uint32_t accessNanos = 1000;
  Supply supply = Supply::V5;
};

class Adapter final : public platform::ParallelPort, public ports::StatusLineMonitor {
 public:
  // Both sockets empty.
  Adapter() = default;
  // Locks the state directory for this program and opens the state files of
  // the occupied sockets; throws SetupError with a one-line reason when
  // another program holds the lock or a file cannot be used.
  Adapter(const AdapterConfig& config, platform::Clock& clock);

  void writeData(std::uint8_t value) override;
  std::uint8_t readData() override {
    timeline_.advance(accessNanos_);
    return data_;
  }
  std::uint8_t readStatus() override;
  // The levels the chips drive once their outputs have settled, for a trace
  // that looks without reading: it draws a change at the access that causes
  // it. A read sooner than the chip's output delays finds the level before.
  std::uint8_t drivenStatus() override;
  // What the chip in socket (0 or 1) drives on DO now: nothing for an empty
  // socket or a chip that leaves DO undriven, where a board without the
  // adapter's pull-ups would see a floating line. Not a port access.
  std::optional<bool> dataOutOf(std::size_t socket) {
    if (doHeldLow_[socket]) return false;
    return sockets_[socket] ? sockets_[socket]->chip.dataOut() : std::nullopt;
  }

  // Time passes on the bench without a port access: a device in front of
  // the adapter spends nanos on an operation of its own.
  void elapse(std::uint64_t nanos) { timeline_.advance(nanos); }
  // The data lines have shown value since power-up, as a board's pull-ups
  // hold the lines of a device whose pins are still inputs: the chips take
  // the levels without seeing an edge. Before the first access only.
  void powerUpWith(std::uint8_t value);
  std::uint64_t nowNanos() const { return timeline_.nowNanos(); }
  // Each datasheet timing limit that the accesses broke, one line each in
  // the order first seen: "simulated chip in socket 1: CLK high for 300 ns,
  // the chip needs 450 ns at 1.8 V". Empty while every limit was kept.
  std::vector<std::string> timingViolations() const override { return timingViolations_; }

  // The chips hold on to the adapter's timeline.
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

 private:
  struct Socket {
    Socket(const std::string& path, const SocketConfig& config, std::uint32_t writeMicros, ChipTime time);
    ChipStore store;
    Chip93Cxx chip;
  };

  // The status register with DO of each chip as dataOut(chip) gives it.
  template <typename DataOut>
  std::uint8_t statusOf(DataOut dataOut);
  void reportViolation(int socket, const std::string& limit);

  std::uint8_t data_ = 0;
  std::uint32_t accessNanos_ = 0;
  Timeline timeline_;
  std::vector<std::string> timingViolations_;
  std::unique_ptr<StateLock> lock_;  // outlives the sockets' files
  std::array<std::unique_ptr<Socket>, 2> sockets_;
  std::array<bool, 2> doHeldLow_{};
};

}  // namespace sim
