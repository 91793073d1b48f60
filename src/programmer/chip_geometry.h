// The one table of chip geometry: address and word widths and the last
// address of every chip type in both organisations, and how long a chip of
// each type may stay busy after a programming instruction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "programmer/chip_in_socket.h"
#include "programmer/chip_type.h"

struct ChipGeometry {
  std::uint8_t addressBits;   // width of the address field after the opcode
  std::uint8_t dataBits;      // width of one word: 8 or 16
  std::uint16_t lastAddress;  // highest word address; the chip holds lastAddress + 1 words
};

const ChipGeometry& chipGeometry(ChipType chipType, Organisation mode);
// The geometry of that chip in its organisation.
const ChipGeometry& chipGeometry(const ChipInSocket& chip);
// The longest a chip of that type may take to show ready after a programming
// instruction (WRITE, ERASE, ERAL or WRAL), in microseconds.
std::uint32_t readyTimeoutMicros(ChipType chipType);
// How many word write cycles ERAL and WRAL of a chip type take.
struct BulkCycles {
  std::uint8_t eraseAll;
  std::uint8_t writeAll;
};
BulkCycles bulkCycles(ChipType chipType);
// The fixed second fields of the four instructions with opcode 00, from the
// address width n: EWEN all ones, EWDS all zeros, ERAL a one then zeros, WRAL
// a zero then ones.
std::uint16_t ewenField(const ChipGeometry& geometry);
std::uint16_t ewdsField(const ChipGeometry& geometry);
std::uint16_t eralField(const ChipGeometry& geometry);
std::uint16_t wralField(const ChipGeometry& geometry);
// "93C46", "93C56", "93C57", "93C66", "93C06", "93C76" or "93C86".
std::string_view chipName(ChipType chipType);
// The chip type of a name as chipName gives it; nothing when it is none.
std::optional<ChipType> chipTypeOfName(std::string_view name);
// Every chip type, smallest chip first: the order in which lists name them.
std::span<const ChipType> chipTypesBySize();
