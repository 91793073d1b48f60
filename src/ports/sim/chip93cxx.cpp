#include "ports/sim/chip93cxx.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace sim {

namespace {

constexpr std::uint16_t kOpcodeFixed = 0b00;  // EWEN, EWDS, ERAL, WRAL: the top two address bits say which
constexpr std::uint16_t kOpcodeWrite = 0b01;
constexpr std::uint16_t kOpcodeRead = 0b10;
constexpr std::uint16_t kOpcodeErase = 0b11;
constexpr int kOpcodeBits = 2;

constexpr std::uint16_t kFixedWriteDisable = 0b00;
constexpr std::uint16_t kFixedWriteAll = 0b01;
constexpr std::uint16_t kFixedEraseAll = 0b10;
constexpr std::uint16_t kFixedWriteEnable = 0b11;

// A flaky chip inverts one data-bit sample in this many, on average.
constexpr std::uint32_t kFlakySamples = 300;

// The message of each Limit, in its order: what was measured, then what the
// chip needs.
constexpr std::array<std::array<std::string_view, 2>, 8> kLimitMessages = {{
    {"CLK high for ", " ns, the chip needs "},
    {"CLK low for ", " ns, the chip needs "},
    {"CS setup before CLK of ", " ns, the chip needs "},
    {"CS low for ", " ns, the chip needs "},
    {"DI setup before CLK of ", " ns, the chip needs "},
    {"DI hold after CLK of ", " ns, the chip needs "},
    {"DO read ", " ns after CLK rose, valid only after "},
    {"status read ", " ns after CS rose, valid only after "},
}};

}  // namespace

Chip93Cxx::Chip93Cxx(const ChipModel& model, std::span<std::uint8_t> memory, std::uint32_t writeMicros, bool stuckBusy,
                     ChipTime time)
    : model_(model),
      memory_(memory),
      writeMicros_(writeMicros),
      stuckBusy_(stuckBusy),
      time_(std::move(time)),
      timing_(supplyTiming(time_.supply)),
      shape_(&model.x8) {}

void Chip93Cxx::applyInputs(ChipInputs inputs) {
  const ChipInputs before = lines_;
  lines_ = inputs;
  const std::uint64_t now = time_.timeline.nowNanos();
  if (!inputs.cs && before.cs) selectFell(now);
  if (inputs.di != before.di) dataInChanged(before.di, now);
  if (!inputs.clk && before.clk) clockFell(now);
  if (inputs.cs && !before.cs) selectRose(inputs.org, now);
  if (inputs.clk && !before.clk) clockRoseAt(inputs.di, now);
}

void Chip93Cxx::selectFell(std::uint64_t now) {
  selectFellAt_ = now;
  riseTakenAt_.reset();
  if (!selected_) return;
  selected_ = false;
  chipDeselected();
}

void Chip93Cxx::selectRose(bool org, std::uint64_t now) {
  selectRoseAt_ = now;
  if (selectFellAt_ && now - *selectFellAt_ < timing_.limits.selectLow) {
    broke(Limit::SelectLow, now - *selectFellAt_);
    return;
  }
  selected_ = true;
  chipSelected(org);
}

void Chip93Cxx::dataInChanged(bool before, std::uint64_t now) {
  dataInChangedAt_ = now;
  dataInBefore_ = before;
  if (!riseTakenAt_ || now - *riseTakenAt_ >= timing_.limits.dataInHold) return;
  // Too soon after the rise: the chip takes the new level on it.
  state_ = beforeRise_;
  if (samplesDataIn()) broke(Limit::DataInHold, now - *riseTakenAt_);
  clockRose(lines_.di);
}

void Chip93Cxx::clockFell(std::uint64_t now) {
  clockFellAt_ = now;
  if (!riseTakenAt_ || !selected_) return;
  if (now - *riseTakenAt_ < timing_.limits.clockHigh) {
    broke(Limit::ClockHigh, now - *riseTakenAt_);
    state_ = beforeRise_;
    riseTakenAt_.reset();
  }
}

void Chip93Cxx::clockRoseAt(bool di, std::uint64_t now) {
  if (!selected_) return;
  if (now - selectRoseAt_ < timing_.limits.selectSetup) {
    broke(Limit::SelectSetup, now - selectRoseAt_);
    return;
  }
  if (clockFellAt_ && now - *clockFellAt_ < timing_.limits.clockLow) {
    broke(Limit::ClockLow, now - *clockFellAt_);
    return;
  }
  beforeRise_ = state_;
  dataOutBeforeRise_ = settledDataOut();
  riseTakenAt_ = now;
  if (dataInChangedAt_ && now - *dataInChangedAt_ < timing_.limits.dataInSetup) {
    if (samplesDataIn()) broke(Limit::DataInSetup, now - *dataInChangedAt_);
    di = dataInBefore_;
  }
  clockRose(di);
}

bool Chip93Cxx::samplesDataIn() const {
  switch (state_.phase) {
    case Phase::AwaitStart: return !busy();
    case Phase::Opcode:
    case Phase::Address:
    case Phase::DataIn: return true;
    case Phase::ReadOut:
    case Phase::Complete:
    case Phase::Done: return false;
  }
  return false;
}

std::optional<bool> Chip93Cxx::settledDataOut() const {
  if (!selected_) return std::nullopt;
  if (state_.showStatus) return !stuckBusy_ && !busy();
  if (state_.phase != Phase::ReadOut) return std::nullopt;
  return state_.dataOutLevel;
}

std::optional<bool> Chip93Cxx::dataOut() {
  const std::optional<bool> level = settledDataOut();
  if (level && flakiness_ && state_.phase == Phase::ReadOut && !state_.dummyBitShown &&
      (*flakiness_)() % kFlakySamples == 0)
    return !*level;
  return level;
}

std::optional<bool> Chip93Cxx::sampleDataOut() {
  const std::uint64_t now = time_.timeline.nowNanos();
  if (selected_ && state_.showStatus && now - selectRoseAt_ < timing_.limits.statusValid) {
    broke(Limit::StatusValid, now - selectRoseAt_);
    return std::nullopt;
  }
  if (riseTakenAt_ && state_.phase == Phase::ReadOut && now - *riseTakenAt_ < timing_.limits.dataOutValid) {
    broke(Limit::DataOutValid, now - *riseTakenAt_);
    return dataOutBeforeRise_;
  }
  return dataOut();
}

void Chip93Cxx::broke(Limit limit, std::uint64_t measured) {
  const unsigned bit = 1u << static_cast<unsigned>(limit);
  if (reported_ & bit) return;
  reported_ |= bit;
  if (!time_.reportViolation) return;
  const auto& message = kLimitMessages[static_cast<std::size_t>(limit)];
  time_.reportViolation(std::string(message[0]) + std::to_string(measured) + std::string(message[1]) +
                        std::to_string(needed(limit)) + " ns at " + std::string(timing_.volts) + " V");
}

std::uint32_t Chip93Cxx::needed(Limit limit) const {
  const TimingLimits& limits = timing_.limits;
  switch (limit) {
    case Limit::ClockHigh: return limits.clockHigh;
    case Limit::ClockLow: return limits.clockLow;
    case Limit::SelectSetup: return limits.selectSetup;
    case Limit::SelectLow: return limits.selectLow;
    case Limit::DataInSetup: return limits.dataInSetup;
    case Limit::DataInHold: return limits.dataInHold;
    case Limit::DataOutValid: return limits.dataOutValid;
    case Limit::StatusValid: return limits.statusValid;
  }
  return 0;
}

void Chip93Cxx::makeDataOutFlaky(std::uint32_t seed) { flakiness_.emplace(seed); }

void Chip93Cxx::chipSelected(bool org) {
  shape_ = org ? &model_.x16 : &model_.x8;
  state_.phase = Phase::AwaitStart;
  state_.programming = Programming::None;
  state_.showStatus = state_.cycleStarted;
}

void Chip93Cxx::chipDeselected() {
  if (state_.phase == Phase::Complete) startProgramming();
  state_.phase = Phase::AwaitStart;
  state_.programming = Programming::None;
  state_.showStatus = false;
}

void Chip93Cxx::clockRose(bool di) {
  Decoder& s = state_;
  switch (s.phase) {
    case Phase::AwaitStart:
      // Leading zeros before the start bit are ignored, and so is everything
      // while a programming cycle runs.
      if (!di || busy()) return;
      s.showStatus = false;
      s.cycleStarted = false;
      s.phase = Phase::Opcode;
      s.bitsLeft = kOpcodeBits;
      s.opcode = 0;
      return;
    case Phase::Opcode:
      s.opcode = static_cast<std::uint16_t>(s.opcode << 1 | di);
      if (--s.bitsLeft == 0) {
        s.phase = Phase::Address;
        s.bitsLeft = shape_->addressBits;
        s.field = 0;
      }
      return;
    case Phase::Address:
      s.field = static_cast<std::uint16_t>(s.field << 1 | di);
      if (--s.bitsLeft == 0) addressComplete();
      return;
    case Phase::DataIn:
      s.data = static_cast<std::uint16_t>(s.data << 1 | di);
      if (--s.bitsLeft == 0) s.phase = Phase::Complete;
      return;
    case Phase::ReadOut:
      s.dummyBitShown = false;
      // After the last bit of a word the next word follows (sequential read).
      if (s.readBit == 0) {
        s.readAddress = static_cast<std::uint16_t>(s.readAddress + 1);
        s.readBit = shape_->dataBits;
      }
      --s.readBit;
      s.dataOutLevel = (wordAt(s.readAddress) >> s.readBit) & 1;
      return;
    case Phase::Complete:
    case Phase::Done: return;
  }
}

void Chip93Cxx::addressComplete() {
  switch (state_.opcode) {
    case kOpcodeRead:
      state_.readAddress = state_.field;
      state_.readBit = shape_->dataBits;
      state_.dataOutLevel = false;  // the dummy zero ahead of the data
      state_.dummyBitShown = true;
      state_.phase = Phase::ReadOut;
      return;
    case kOpcodeWrite: awaitData(Programming::Write); return;
    case kOpcodeErase: awaitChipDeselect(Programming::Erase); return;
    case kOpcodeFixed:
      switch (state_.field >> (shape_->addressBits - 2)) {
        case kFixedWriteEnable:
          state_.writeEnabled = true;
          state_.phase = Phase::Done;
          return;
        case kFixedWriteDisable:
          state_.writeEnabled = false;
          state_.phase = Phase::Done;
          return;
        case kFixedEraseAll: awaitChipDeselect(Programming::EraseAll); return;
        case kFixedWriteAll: awaitData(Programming::WriteAll); return;
      }
  }
}

void Chip93Cxx::awaitData(Programming programming) {
  state_.programming = programming;
  state_.phase = Phase::DataIn;
  state_.bitsLeft = shape_->dataBits;
  state_.data = 0;
}

void Chip93Cxx::awaitChipDeselect(Programming programming) {
  state_.programming = programming;
  state_.phase = Phase::Complete;
}

void Chip93Cxx::startProgramming() {
  if (!state_.writeEnabled) return;
  const std::uint16_t erased = static_cast<std::uint16_t>((1u << shape_->dataBits) - 1);
  std::uint32_t cycles = 1;
  switch (state_.programming) {
    case Programming::Write:
      storeWord(state_.field, state_.data);  // the chip erases the word, then writes it
      break;
    case Programming::Erase: storeWord(state_.field, erased); break;
    case Programming::EraseAll:
      std::fill(memory_.begin(), memory_.end(), std::uint8_t{0xFF});
      cycles = model_.bulk.eraseAll;
      break;
    case Programming::WriteAll:
      for (std::uint16_t address = 0; address <= shape_->wordMask; ++address) storeWord(address, state_.data);
      cycles = model_.bulk.writeAll;
      break;
    case Programming::None: return;
  }
  const std::uint64_t micros = std::uint64_t{cycles} * writeMicros_;
  busyUntilNanos_ = time_.timeline.nowNanos() + micros * 1000;
  busyUntilMicros_ = time_.clock.nowMicros() + micros;
  state_.cycleStarted = true;
}

bool Chip93Cxx::busy() const {
  return time_.timeline.nowNanos() < busyUntilNanos_ && time_.clock.nowMicros() < busyUntilMicros_;
}

std::uint16_t Chip93Cxx::wordAt(std::uint16_t address) const {
  const std::size_t word = address & shape_->wordMask;
  if (shape_->dataBits == 8) return memory_[word];
  return static_cast<std::uint16_t>(memory_[2 * word] << 8 | memory_[2 * word + 1]);
}

void Chip93Cxx::storeWord(std::uint16_t address, std::uint16_t word) {
  const std::size_t index = address & shape_->wordMask;
  if (shape_->dataBits == 8) {
    memory_[index] = static_cast<std::uint8_t>(word);
    return;
  }
  memory_[2 * index] = static_cast<std::uint8_t>(word >> 8);
  memory_[2 * index + 1] = static_cast<std::uint8_t>(word);
}

}  // namespace sim
