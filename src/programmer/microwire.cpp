#include "programmer/microwire.h"

#include <vector>

#include "platform/clock.h"
#include "platform/port.h"
#include "platform/speaker.h"
#include "programmer/chip_geometry.h"

namespace {

const std::uint8_t kBothDi = kSocketLines[0].di | kSocketLines[1].di;
const std::uint8_t kBothCs = kSocketLines[0].cs | kSocketLines[1].cs;
std::vector<std::uint8_t> sampledStatus;  // kept between words, so a read allocates nothing

const SocketLines& linesOf(const ChipInSocket& chip) { return kSocketLines[chip.block - 1]; }

// Read-modify-write of the data register, so every other line keeps its level.
void setLines(std::uint8_t mask) { platform::portWriteData(static_cast<std::uint8_t>(platform::portReadData() | mask)); }
void clearLines(std::uint8_t mask) {
  platform::portWriteData(static_cast<std::uint8_t>(platform::portReadData() & ~mask));
}

bool dataOutHigh(const SocketLines& lines) { return (platform::portReadStatus() & lines.doStatus) != 0; }

}  // namespace

void selectChip(const ChipInSocket& chip, std::uint8_t settle) {
  const SocketLines& lines = linesOf(chip);
  platform::portWriteData(0);
  if (chip.mode == Organisation::Words16)
    setLines(lines.org);
  else
    clearLines(lines.org);
  setLines(lines.cs);
  // The wait sends what the port holds back first, so the chip is selected while it lasts.
  if (settle == 1 && chip.settleMillis > 0) platform::delay(chip.settleMillis);
}

void clockPulse(const ChipInSocket& chip) {
  const std::uint8_t clk = linesOf(chip).clk;
  setLines(clk);
  clearLines(clk);
}

void shiftOut(const ChipInSocket& chip, std::uint16_t value, int count) {
  const std::uint8_t di = linesOf(chip).di;
  clearLines(kBothDi);
  for (int bit = count - 1; bit >= 0; --bit) {
    if ((value >> bit) & 1) setLines(di);
    clockPulse(chip);
    clearLines(di);
  }
}

// On a port that holds accesses back the samples are collected once the
// whole word is clocked, so the word's frame goes out in one transfer. Any
// other port is read bit by bit: the same accesses, and a whole-chip read on
// the simulated adapter measurably faster than through kept samples.
std::uint16_t shiftIn(const ChipInSocket& chip, int count) {
  const std::uint8_t doStatus = linesOf(chip).doStatus;
  std::uint16_t result = 0;
  if (!platform::portHoldsAccessesBack()) {
    for (int bit = 0; bit < count; ++bit) {
      clockPulse(chip);
      result = static_cast<std::uint16_t>(result << 1 | ((platform::portReadStatus() & doStatus) != 0));
    }
    return result;
  }
  for (int bit = 0; bit < count; ++bit) {
    clockPulse(chip);
    platform::portSampleStatus();
  }
  sampledStatus.clear();
  platform::portCollectSamples(sampledStatus);
  for (const std::uint8_t status : sampledStatus)
    result = static_cast<std::uint16_t>(result << 1 | ((status & doStatus) != 0));
  return result;
}

ReadyWait waitReady(const ChipInSocket& chip) {
  const SocketLines& lines = linesOf(chip);
  clearLines(lines.cs);
  setLines(lines.cs);
  // A chip that is ready at the first look costs no clock reading.
  if (dataOutHigh(lines)) return ReadyWait::Ready;
  // Bounded, so a chip that never shows ready (or a floating DO) cannot hang the program.
  const std::uint64_t timeout = readyTimeoutMicros(chip.chipType);
  const std::uint64_t start = platform::nowMicros();
  while (!dataOutHigh(lines))
    if (platform::nowMicros() - start >= timeout) return ReadyWait::TimedOut;
  return ReadyWait::Ready;
}

// A port that holds writes back sends this one with the next frame, or
// before the program next waits: a whole-chip loop then pays one round trip
// per word (the answer it needs), not two.
void deselectChip() { clearLines(kBothCs); }

void releaseBothSockets(platform::ParallelPort& port) {
  const std::uint8_t data = port.readData();
  if (data & kBothCs) port.writeData(static_cast<std::uint8_t>(data & ~kBothCs));
  port.flush();
}
