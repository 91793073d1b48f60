// A bit-accurate 93C46/56/57/66 driven by its input lines alone: it sees the
// levels of CS, CLK, DI and ORG on every data-register write, as a real chip
// does, and drives DO.
//
// It keeps its datasheet's AC timing on the bench's timeline, and a limit
// broken has the effect it has on a real chip: a CLK rise too soon after CS
// rose or after CLK fell is not seen, nor is a rise whose CLK high is too
// short (undone when CLK falls), nor a select after too short a CS low (no
// status and no start bit until a proper one); DI changed within the set-up
// time gives the chip the previous level, within the hold time the new one;
// DO read too soon after the rising edge that changes it gives the previous
// bit, and read too soon after CS rose in a status phase it is not driven
// yet (the pull-up's 1, a false "ready").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "platform/clock.h"
#include "ports/sim/datasheet.h"
#include "ports/sim/timeline.h"

namespace sim {

struct ChipInputs {
  bool cs = false;
  bool clk = false;
  bool di = false;
  bool org = false;  // high = 16-bit words
};

// Where the chip's time comes from, and where it tells a timing limit broken.
struct ChipTime {
  const Timeline& timeline;  // the bench's time, on which the chip judges its timing
  platform::Clock& clock;    // real time, on which a write cycle also ends
  Supply supply = Supply::V5;
  // Told each kind of limit broken, the first time only: "CLK high for
  // 300 ns, the chip needs 1000 ns at 1.8 V". May be empty.
  std::function<void(const std::string&)> reportViolation;
};

class Chip93Cxx {
 public:
  // memory: model.bytes bytes in 8-bit address order (a 16-bit word n
  // is bytes 2n, its high half, and 2n + 1), kept by the caller. WRITE and
  // ERASE take writeMicros, ERAL and WRAL the model's bulk cycles of it (twice
  // it up to the 93C66): the chip is busy until that time has passed on the
  // timeline or on the clock, whichever is first (a bench faster than real
  // time still outlasts a real-time wait).
  // A stuckBusy chip never shows ready after a programming instruction.
  Chip93Cxx(const ChipModel& model, std::span<std::uint8_t> memory, std::uint32_t writeMicros, bool stuckBusy,
            ChipTime time);

  // The levels of the input lines after one data-register write, at the
  // timeline's present time.
  void applyInputs(ChipInputs inputs);
  // The levels the input lines have shown since power-up, before any access:
  // taken without an edge (a board whose pull-ups hold the lines high).
  void powerUpWith(ChipInputs inputs) { lines_ = inputs; }
  // The level the chip drives on DO once its output has settled; nothing
  // when DO is not driven. What a trace draws at the access that changed it.
  std::optional<bool> dataOut();
  // DO as a read at the timeline's present time finds it: before the output
  // delays have passed, the level driven before (or none); a read too soon
  // while the chip drives DO is a timing limit broken.
  std::optional<bool> sampleDataOut();
  // From now on, now and then a data bit of a READ reads inverted (a
  // marginal contact), on a pseudo-random pattern fixed by seed.
  void makeDataOutFlaky(std::uint32_t seed);

 private:
  enum class Phase { AwaitStart, Opcode, Address, DataIn, ReadOut, Complete, Done };
  enum class Programming { None, Write, Erase, EraseAll, WriteAll };
  // The kinds of timing limit, in the order of the table of their messages.
  enum class Limit { ClockHigh, ClockLow, SelectSetup, SelectLow, DataInSetup, DataInHold, DataOutValid, StatusValid };

  // What a rising CLK edge changes: copied at each rise the chip takes, so
  // that one it did not see after all can be undone.
  struct Decoder {
    Phase phase = Phase::AwaitStart;
    int bitsLeft = 0;
    std::uint16_t opcode = 0;
    std::uint16_t field = 0;
    std::uint16_t data = 0;
    Programming programming = Programming::None;
    bool writeEnabled = false;  // disabled at power-up
    bool cycleStarted = false;  // a programming cycle began since the last start bit
    bool showStatus = false;    // DO shows busy/ready while CS is high
    std::uint16_t readAddress = 0;
    int readBit = 0;
    bool dataOutLevel = false;
    bool dummyBitShown = false;  // DO shows the dummy zero ahead of the data
  };

  // The edges as the chip's timing lets it see them.
  void selectFell(std::uint64_t now);
  void selectRose(bool org, std::uint64_t now);
  void dataInChanged(bool before, std::uint64_t now);
  void clockFell(std::uint64_t now);
  void clockRoseAt(bool di, std::uint64_t now);
  // Whether the chip takes DI on a rising edge now.
  bool samplesDataIn() const;
  // DO once settled, before a flaky contact has its say.
  std::optional<bool> settledDataOut() const;
  // Tells a limit broken (each kind once): measured ns where it needs more.
  void broke(Limit limit, std::uint64_t measured);
  std::uint32_t needed(Limit limit) const;

  void chipSelected(bool org);
  void chipDeselected();
  void clockRose(bool di);
  void addressComplete();
  // A programming instruction: its data field follows, or it is complete and
  // waits for CS to fall.
  void awaitData(Programming programming);
  void awaitChipDeselect(Programming programming);
  void startProgramming();
  bool busy() const;
  std::uint16_t wordAt(std::uint16_t address) const;
  void storeWord(std::uint16_t address, std::uint16_t word);

  const ChipModel& model_;
  const std::span<std::uint8_t> memory_;
  const std::uint32_t writeMicros_;
  const bool stuckBusy_;
  const ChipTime time_;
  const SupplyTiming& timing_;

  ChipInputs lines_;
  const OrgShape* shape_;  // the organisation taken when CS rose
  Decoder state_;
  Decoder beforeRise_;                     // state_ before the last rise taken
  std::uint64_t busyUntilNanos_ = 0;       // on the timeline
  std::uint64_t busyUntilMicros_ = 0;      // on the clock
  std::optional<bool> dataOutBeforeRise_;  // DO settled before the last rise taken

  // When the lines last changed on the timeline; nothing before the first change.
  bool selected_ = false;  // the chip took the CS rise
  std::uint64_t selectRoseAt_ = 0;
  std::optional<std::uint64_t> selectFellAt_;
  std::optional<std::uint64_t> clockFellAt_;
  std::optional<std::uint64_t> riseTakenAt_;  // the rise of this frame that the chip took last
  std::optional<std::uint64_t> dataInChangedAt_;
  bool dataInBefore_ = false;  // DI before its last change
  unsigned reported_ = 0;      // a bit per Limit told

  std::optional<std::minstd_rand> flakiness_;
};

}  // namespace sim
