// A bit-accurate 93C46/56/57/66 driven by its input lines alone: it sees the
// levels of CS, CLK, DI and ORG on every data-register write, as a real chip
// does, and drives DO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>

#include "platform/clock.h"
#include "ports/sim/datasheet.h"

namespace sim {

struct ChipInputs {
  bool cs = false;
  bool clk = false;
  bool di = false;
  bool org = false;  // high = 16-bit words
};

class Chip93Cxx {
 public:
  // memory: model.bytes bytes in 8-bit address order (a 16-bit word n
  // is bytes 2n, its high half, and 2n + 1), kept by the caller. WRITE and
  // ERASE take writeMicros on clock, ERAL and WRAL twice that. A stuckBusy
  // chip never shows ready after a programming instruction.
  Chip93Cxx(const ChipModel& model, std::span<std::uint8_t> memory, std::uint32_t writeMicros, bool stuckBusy,
            platform::Clock& clock);

  // The levels of the input lines after one data-register write.
  void applyInputs(ChipInputs inputs);
  // The level the chip drives on DO; nothing when DO is not driven.
  std::optional<bool> dataOut();
  // From now on, now and then a data bit of a READ reads inverted (a
  // marginal contact), on a pseudo-random pattern fixed by seed.
  void makeDataOutFlaky(std::uint32_t seed);

 private:
  enum class Phase { AwaitStart, Opcode, Address, DataIn, ReadOut, Complete, Done };
  enum class Programming { None, Write, Erase, EraseAll, WriteAll };

  void chipSelected(bool org);
  void chipDeselected();
  void clockRose(bool di);
  void addressComplete();
  // A programming instruction: its data field follows, or it is complete and
  // waits for CS to fall.
  void awaitData(Programming programming);
  void awaitChipDeselect(Programming programming);
  void startProgramming();
  bool busy();
  std::uint16_t wordAt(std::uint16_t address) const;
  void storeWord(std::uint16_t address, std::uint16_t word);

  const ChipModel& model_;
  const std::span<std::uint8_t> memory_;
  const std::uint32_t writeMicros_;
  const bool stuckBusy_;
  platform::Clock& clock_;

  ChipInputs lines_;
  const OrgShape* shape_;  // the organisation taken when CS rose
  Phase phase_ = Phase::AwaitStart;
  int bitsLeft_ = 0;
  std::uint16_t opcode_ = 0;
  std::uint16_t field_ = 0;
  std::uint16_t data_ = 0;
  Programming programming_ = Programming::None;
  bool writeEnabled_ = false;  // disabled at power-up
  std::uint64_t busyUntil_ = 0;
  bool cycleStarted_ = false;  // a programming cycle began since the last start bit
  bool showStatus_ = false;    // DO shows busy/ready while CS is high
  std::uint16_t readAddress_ = 0;
  int readBit_ = 0;
  bool dataOutLevel_ = false;
  bool dummyBitShown_ = false;  // DO shows the dummy zero ahead of the data
  std::optional<std::minstd_rand> flakiness_;
};

}  // namespace sim
