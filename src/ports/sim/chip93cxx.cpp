#include "ports/sim/chip93cxx.h"

#include <algorithm>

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

}  // namespace

Chip93Cxx::Chip93Cxx(const ChipModel& model, std::span<std::uint8_t> memory, std::uint32_t writeMicros,
                     bool stuckBusy, platform::Clock& clock)
    : model_(model),
      memory_(memory),
      writeMicros_(writeMicros),
      stuckBusy_(stuckBusy),
      clock_(clock),
      shape_(&model.x8) {}

void Chip93Cxx::applyInputs(ChipInputs inputs) {
  const ChipInputs before = lines_;
  lines_ = inputs;
  if (inputs.cs && !before.cs) chipSelected(inputs.org);
  if (!inputs.cs && before.cs) chipDeselected();
  if (inputs.cs && inputs.clk && !before.clk) clockRose(inputs.di);
}

std::optional<bool> Chip93Cxx::dataOut() {
  if (!lines_.cs) return std::nullopt;
  if (showStatus_) return !stuckBusy_ && !busy();
  if (phase_ != Phase::ReadOut) return std::nullopt;
  if (flakiness_ && !dummyBitShown_ && (*flakiness_)() % kFlakySamples == 0) return !dataOutLevel_;
  return dataOutLevel_;
}

void Chip93Cxx::makeDataOutFlaky(std::uint32_t seed) { flakiness_.emplace(seed); }

void Chip93Cxx::chipSelected(bool org) {
  shape_ = org ? &model_.x16 : &model_.x8;
  phase_ = Phase::AwaitStart;
  programming_ = Programming::None;
  showStatus_ = cycleStarted_;
}

void Chip93Cxx::chipDeselected() {
  if (phase_ == Phase::Complete) startProgramming();
  phase_ = Phase::AwaitStart;
  programming_ = Programming::None;
  showStatus_ = false;
}

void Chip93Cxx::clockRose(bool di) {
  switch (phase_) {
    case Phase::AwaitStart:
      // Leading zeros before the start bit are ignored, and so is everything
      // while a programming cycle runs.
      if (!di || busy()) return;
      showStatus_ = false;
      cycleStarted_ = false;
      phase_ = Phase::Opcode;
      bitsLeft_ = kOpcodeBits;
      opcode_ = 0;
      return;
    case Phase::Opcode:
      opcode_ = static_cast<std::uint16_t>(opcode_ << 1 | di);
      if (--bitsLeft_ == 0) {
        phase_ = Phase::Address;
        bitsLeft_ = shape_->addressBits;
        field_ = 0;
      }
      return;
    case Phase::Address:
      field_ = static_cast<std::uint16_t>(field_ << 1 | di);
      if (--bitsLeft_ == 0) addressComplete();
      return;
    case Phase::DataIn:
      data_ = static_cast<std::uint16_t>(data_ << 1 | di);
      if (--bitsLeft_ == 0) phase_ = Phase::Complete;
      return;
    case Phase::ReadOut:
      dummyBitShown_ = false;
      // After the last bit of a word the next word follows (sequential read).
      if (readBit_ == 0) {
        readAddress_ = static_cast<std::uint16_t>(readAddress_ + 1);
        readBit_ = shape_->dataBits;
      }
      --readBit_;
      dataOutLevel_ = (wordAt(readAddress_) >> readBit_) & 1;
      return;
    case Phase::Complete:
    case Phase::Done:
      return;
  }
}

void Chip93Cxx::addressComplete() {
  switch (opcode_) {
    case kOpcodeRead:
      readAddress_ = field_;
      readBit_ = shape_->dataBits;
      dataOutLevel_ = false;  // the dummy zero ahead of the data
      dummyBitShown_ = true;
      phase_ = Phase::ReadOut;
      return;
    case kOpcodeWrite:
      awaitData(Programming::Write);
      return;
    case kOpcodeErase:
      awaitChipDeselect(Programming::Erase);
      return;
    case kOpcodeFixed:
      switch (field_ >> (shape_->addressBits - 2)) {
        case kFixedWriteEnable:
          writeEnabled_ = true;
          phase_ = Phase::Done;
          return;
        case kFixedWriteDisable:
          writeEnabled_ = false;
          phase_ = Phase::Done;
          return;
        case kFixedEraseAll:
          awaitChipDeselect(Programming::EraseAll);
          return;
        case kFixedWriteAll:
          awaitData(Programming::WriteAll);
          return;
      }
  }
}

void Chip93Cxx::awaitData(Programming programming) {
  programming_ = programming;
  phase_ = Phase::DataIn;
  bitsLeft_ = shape_->dataBits;
  data_ = 0;
}

void Chip93Cxx::awaitChipDeselect(Programming programming) {
  programming_ = programming;
  phase_ = Phase::Complete;
}

void Chip93Cxx::startProgramming() {
  if (!writeEnabled_) return;
  const std::uint16_t erased = static_cast<std::uint16_t>((1u << shape_->dataBits) - 1);
  std::uint32_t cycles = 1;
  switch (programming_) {
    case Programming::Write:
      storeWord(field_, data_);  // the chip erases the word, then writes it
      break;
    case Programming::Erase:
      storeWord(field_, erased);
      break;
    case Programming::EraseAll:
      std::fill(memory_.begin(), memory_.end(), std::uint8_t{0xFF});
      cycles = 2;
      break;
    case Programming::WriteAll:
      for (std::uint16_t address = 0; address <= shape_->wordMask; ++address) storeWord(address, data_);
      cycles = 2;
      break;
    case Programming::None:
      return;
  }
  busyUntil_ = clock_.nowMicros() + std::uint64_t{cycles} * writeMicros_;
  cycleStarted_ = true;
}

bool Chip93Cxx::busy() { return clock_.nowMicros() < busyUntil_; }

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
