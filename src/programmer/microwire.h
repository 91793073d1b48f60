// Microwire bit primitives on the port of the adapter they are handed, for
// the socket of the chip they are given. Every line change but the first
// step of selectChip is a read-modify-write of the data register, so the
// other socket's lines keep their levels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/port.h"
#include "programmer/chip_in_socket.h"

// One adapter as the programmer drives it: its port, the clock its ready
// waits are timed by, and the status samples of the word being read (kept
// between words, so a read allocates nothing). Every primitive is handed the
// adapter it drives, so one process can drive several.
class Microwire {
 public:
  Microwire(platform::ParallelPort& port, platform::Clock& clock) : port_(&port), clock_(&clock) {}

  platform::ParallelPort& port() const { return *port_; }
  platform::Clock& clock() const { return *clock_; }
  std::vector<std::uint8_t>& sampledStatus() { return sampledStatus_; }

 private:
  platform::ParallelPort* port_;
  platform::Clock* clock_;
  std::vector<std::uint8_t> sampledStatus_;
};

// One socket's lines: its four data-register bits and its status bit.
struct SocketLines {
  std::uint8_t cs;        // chip select, high = selected
  std::uint8_t clk;       // serial clock
  std::uint8_t di;        // data into the chip
  std::uint8_t org;       // organisation: low = 8-bit words, high = 16-bit words
  std::uint8_t doStatus;  // data out of the chip (status register); ready/busy after programming
};

// The line map of both sockets, indexed by block - 1.
extern const SocketLines kSocketLines[2];

// How a ready wait after a programming instruction ended.
enum class ReadyWait { Ready, TimedOut };

// All eight lines low, ORG for the chip's mode, CS high; then the chip's
// settle wait when settle == 1.
void selectChip(Microwire& bus, const ChipInSocket& chip, std::uint8_t settle);
// CLK high, then CLK low.
void clockPulse(Microwire& bus, const ChipInSocket& chip);
// Sends the low count bits of value on DI, most significant first.
void shiftOut(Microwire& bus, const ChipInSocket& chip, std::uint16_t value, int count);
// Receives count bits from DO, most significant first; each sampled after its clock pulse.
std::uint16_t shiftIn(Microwire& bus, const ChipInSocket& chip, int count);
// CS low then high, then waits until DO reads high, at most the chip type's
// readyTimeoutMicros.
ReadyWait waitReady(Microwire& bus, const ChipInSocket& chip);
// CS of both sockets low.
void deselectChip(Microwire& bus);

// At the program's end, when an exit came in the middle of a frame: CS of
// both sockets low on the port itself, every other line kept; the port is
// read only when nothing is selected, and flushed.
void releaseBothSockets(platform::ParallelPort& port);
