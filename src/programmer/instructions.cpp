#include "programmer/instructions.h"

#include "platform/hex_digits.h"
#include "programmer/chip_geometry.h"
#include "programmer/microwire.h"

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
void fixedFieldFrame(std::uint16_t field) {
  selectChip(kSettle);
  shiftOut(kOpcodeFixed, kOpcodeBits);
  shiftAddress(field);
}

}  // namespace

void shiftAddress(std::uint16_t address) { shiftOut(address, currentGeometry().addressBits); }

void issueEwen() {
  fixedFieldFrame(ewenField(currentGeometry()));
  deselectChip();
}

void issueEwds() {
  fixedFieldFrame(ewdsField(currentGeometry()));
  deselectChip();
}

void issueEral() {
  fixedFieldFrame(eralField(currentGeometry()));
  waitReady();
  deselectChip();
}

void issueWral(std::uint16_t value) {
  fixedFieldFrame(wralField(currentGeometry()));
  shiftOut(value, currentGeometry().dataBits);
  waitReady();
  deselectChip();
}

void issueWrite(std::uint16_t address, std::uint16_t value, std::uint8_t settle) {
  selectChip(settle);
  shiftOut(kOpcodeWrite, kOpcodeBits);
  shiftAddress(address);
  shiftOut(value, currentGeometry().dataBits);
  waitReady();
  deselectChip();
}

void issueErase(std::uint16_t address) {
  selectChip(kNoSettle);
  shiftOut(kOpcodeErase, kOpcodeBits);
  shiftAddress(address);
  waitReady();
  deselectChip();
}

std::string issueRead(std::uint16_t address, std::uint8_t settle, bool decimal) {
  selectChip(settle);
  shiftOut(kOpcodeRead, kOpcodeBits);
  shiftAddress(address);
  const std::uint16_t word = shiftIn(currentGeometry().dataBits);
  deselectChip();
  return decimal ? std::to_string(word) : hexDigitText(word);
}

std::optional<int> issueProbeRead(int mostBits) {
  selectChip(kNoSettle);
  shiftOut(kOpcodeRead, kOpcodeBits);
  std::optional<int> bits;
  // Each shiftIn of one bit clocks an address bit of 0 (DI is low) and samples DO after it.
  for (int clocked = 1; clocked <= mostBits && !bits; ++clocked)
    if (shiftIn(1) == 0) bits = clocked;
  deselectChip();
  return bits;
}
