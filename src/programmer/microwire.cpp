#include "programmer/microwire.h"

#include "platform/speaker.h"
#include "programmer/chip_geometry.h"

namespace {

const std::uint8_t kBothDi = kSocketLines[0].di | kSocketLines[1].di;
const std::uint8_t kBothCs = kSocketLines[0].cs | kSocketLines[1].cs;

const SocketLines& linesOf(const ChipInSocket& chip) { return kSocketLines[chip.block - 1]; }

// Read-modify-write of the data register, so every other line keeps its level.
void setLines(Microwire& bus, std::uint8_t mask) {
  bus.port().writeData(static_cast<std::uint8_t>(bus.port().readData() | mask));
}
void clearLines(Microwire& bus, std::uint8_t mask) {
  bus.port().writeData(static_cast<std::uint8_t>(bus.port().readData() & ~mask));
}

bool dataOutHigh(Microwire& bus, const SocketLines& lines) { return (bus.port().readStatus() & lines.doStatus) != 0; }

}  // namespace

void selectChip(Microwire& bus, const ChipInSocket& chip, std::uint8_t settle) {
  const SocketLines& lines = linesOf(chip);
  bus.port().writeData(0);
  if (chip.mode == Organisation::Words16)
    setLines(bus, lines.org);
  else
    clearLines(bus, lines.org);
  setLines(bus, lines.cs);
  // What the port holds back goes out first, so the chip is selected while the wait lasts.
  if (settle == 1 && chip.settleMillis > 0) {
    bus.port().flush();
    platform::delay(chip.settleMillis);
  }
}

void clockPulse(Microwire& bus, const ChipInSocket& chip) {
  const std::uint8_t clk = linesOf(chip).clk;
  setLines(bus, clk);
  clearLines(bus, clk);
}

void shiftOut(Microwire& bus, const ChipInSocket& chip, std::uint16_t value, int count) {
  const std::uint8_t di = linesOf(chip).di;
  clearLines(bus, kBothDi);
  for (int bit = count - 1; bit >= 0; --bit) {
    if ((value >> bit) & 1) setLines(bus, di);
    clockPulse(bus, chip);
    clearLines(bus, di);
  }
}

// On a port that holds accesses back the samples are collected once the
// whole word is clocked, so the word's frame goes out in one transfer. Any
// other port is read bit by bit: the same accesses, and a whole-chip read on
// the simulated adapter measurably faster than through kept samples.
std::uint16_t shiftIn(Microwire& bus, const ChipInSocket& chip, int count) {
  const std::uint8_t doStatus = linesOf(chip).doStatus;
  std::uint16_t result = 0;
  if (!bus.port().holdsAccessesBack()) {
    for (int bit = 0; bit < count; ++bit) {
      clockPulse(bus, chip);
      result = static_cast<std::uint16_t>(result << 1 | ((bus.port().readStatus() & doStatus) != 0));
    }
    return result;
  }
  for (int bit = 0; bit < count; ++bit) {
    clockPulse(bus, chip);
    bus.port().sampleStatus();
  }
  std::vector<std::uint8_t>& samples = bus.sampledStatus();
  samples.clear();
  bus.port().collectSamples(samples);
  for (const std::uint8_t status : samples)
    result = static_cast<std::uint16_t>(result << 1 | ((status & doStatus) != 0));
  return result;
}

ReadyWait waitReady(Microwire& bus, const ChipInSocket& chip) {
  const SocketLines& lines = linesOf(chip);
  clearLines(bus, lines.cs);
  setLines(bus, lines.cs);
  // A chip that is ready at the first look costs no clock reading.
  if (dataOutHigh(bus, lines)) return ReadyWait::Ready;
  // Bounded, so a chip that never shows ready (or a floating DO) cannot hang the program.
  const std::uint64_t timeout = readyTimeoutMicros(chip.chipType);
  const std::uint64_t start = bus.clock().nowMicros();
  while (!dataOutHigh(bus, lines))
    if (bus.clock().nowMicros() - start >= timeout) return ReadyWait::TimedOut;
  return ReadyWait::Ready;
}

// A port that holds writes back sends this one with the next frame, or
// before the program next waits: a whole-chip loop then pays one round trip
// per word (the answer it needs), not two.
void deselectChip(Microwire& bus) { clearLines(bus, kBothCs); }

void releaseBothSockets(platform::ParallelPort& port) {
  const std::uint8_t data = port.readData();
  if (data & kBothCs) port.writeData(static_cast<std::uint8_t>(data & ~kBothCs));
  port.flush();
}
