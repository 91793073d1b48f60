#include "programmer/instructions.h"

#include "programmer/chip_geometry.h"

namespace {

// Start bit and two opcode bits.
constexpr std::uint16_t kOpcodeFixed = 0b100;  // EWEN, EWDS, ERAL, WRAL: the second field says which
constexpr std::uint16_t kOpcodeWrite = 0b101;
constexpr std::uint16_t kOpcodeRead = 0b110;
constexpr std::uint16_t kOpcodeErase = 0b111;
constexpr int kOpcodeBits = 3;

constexpr std::uint8_t kNoSettle = 0;
constexpr std::uint8_t kSettle = 1;

// The instructions with opcode 00 always settle after selecting.
void fixedFieldFrame(Microwire& bus, const ChipInSocket& chip, std::uint16_t field) {
  selectChip(bus, chip, kSettle);
  shiftOut(bus, chip, kOpcodeFixed, kOpcodeBits);
  shiftAddress(bus, chip, field);
}

// The end of a programming frame: the ready wait, then CS low.
ReadyWait readyThenDeselect(Microwire& bus, const ChipInSocket& chip) {
  const ReadyWait wait = waitReady(bus, chip);
  deselectChip(bus);
  return wait;
}

}  // namespace

void shiftAddress(Microwire& bus, const ChipInSocket& chip, std::uint16_t address) {
  shiftOut(bus, chip, address, chipGeometry(chip).addressBits);
}

void issueEwen(Microwire& bus, const ChipInSocket& chip) {
  fixedFieldFrame(bus, chip, ewenField(chipGeometry(chip)));
  deselectChip(bus);
}

void issueEwds(Microwire& bus, const ChipInSocket& chip) {
  fixedFieldFrame(bus, chip, ewdsField(chipGeometry(chip)));
  deselectChip(bus);
}

ReadyWait issueEral(Microwire& bus, const ChipInSocket& chip) {
  fixedFieldFrame(bus, chip, eralField(chipGeometry(chip)));
  return readyThenDeselect(bus, chip);
}

ReadyWait issueWral(Microwire& bus, const ChipInSocket& chip, std::uint16_t value) {
  fixedFieldFrame(bus, chip, wralField(chipGeometry(chip)));
  shiftOut(bus, chip, value, chipGeometry(chip).dataBits);
  return readyThenDeselect(bus, chip);
}

ReadyWait issueWrite(Microwire& bus, const ChipInSocket& chip, std::uint16_t address, std::uint16_t value,
                     std::uint8_t settle) {
  selectChip(bus, chip, settle);
  shiftOut(bus, chip, kOpcodeWrite, kOpcodeBits);
  shiftAddress(bus, chip, address);
  shiftOut(bus, chip, value, chipGeometry(chip).dataBits);
  return readyThenDeselect(bus, chip);
}

ReadyWait issueErase(Microwire& bus, const ChipInSocket& chip, std::uint16_t address) {
  selectChip(bus, chip, kNoSettle);
  shiftOut(bus, chip, kOpcodeErase, kOpcodeBits);
  shiftAddress(bus, chip, address);
  return readyThenDeselect(bus, chip);
}

std::uint16_t issueRead(Microwire& bus, const ChipInSocket& chip, std::uint16_t address, std::uint8_t settle) {
  selectChip(bus, chip, settle);
  shiftOut(bus, chip, kOpcodeRead, kOpcodeBits);
  shiftAddress(bus, chip, address);
  const std::uint16_t word = shiftIn(bus, chip, chipGeometry(chip).dataBits);
  deselectChip(bus);
  return word;
}

std::optional<int> issueProbeRead(Microwire& bus, const ChipInSocket& chip, int mostBits) {
  selectChip(bus, chip, kNoSettle);
  shiftOut(bus, chip, kOpcodeRead, kOpcodeBits);
  std::optional<int> bits;
  // Each shiftIn of one bit clocks an address bit of 0 (DI is low) and samples DO after it.
  for (int clocked = 1; clocked <= mostBits && !bits; ++clocked)
    if (shiftIn(bus, chip, 1) == 0) bits = clocked;
  deselectChip(bus);
  return bits;
}
