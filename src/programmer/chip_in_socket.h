// The chip an instruction goes to: its type, the socket it sits in and the
// organisation it is driven with. Every chip operation is given one.
#pragma once

#include <cstdint>

#include "programmer/chip_type.h"

struct ChipInSocket {
  ChipType chipType = ChipType::k93C46;
  std::uint8_t block = 1;  // programmer socket, 1 or 2
  Organisation mode = Organisation::Words8;
  // The wait after selecting the chip for EWEN, EWDS, ERAL and WRAL, in
  // milliseconds; the batch mode lets an adapter that needs none have 0.
  std::uint16_t settleMillis = 500;
};

// The chip the screens work on: one of their four types, so that nothing
// sized for the largest of them meets a larger chip.
struct ScreenChip {
  ScreenChipType chipType;
  std::uint8_t block = 1;  // programmer socket, 1 or 2
  Organisation mode = Organisation::Words8;

  operator ChipInSocket() const { return {chipType, block, mode}; }
};
