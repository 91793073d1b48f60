#include "programmer/chip_geometry.h"

#include <array>
#include <utility>

namespace {

struct ChipRow {
  std::string_view name;
  ChipGeometry byMode[kModeCount];  // mode 1 (8-bit words), mode 2 (16-bit words)
  std::uint32_t readyTimeoutMicros;
  BulkCycles bulk;
};

// The 93C56 sends as many address bits as the 93C66 but holds only as many
// words as the 93C57; the 93C06 as many as the 93C46 and the 93C76 as many as
// the 93C86, and each ignores its top address bits.
//
// The ready wait bound is about three times the longest programming time in
// the makers' datasheets, ERAL and WRAL included: 15 ms (WRAL) for the
// 93C46/56/57/66 and the 93C06 (Microchip 93xx46/56/66 and 93C06/46), 30 ms
// (WRAL) for the 93C76/86 (Microchip 93LC76/86 DS21131); Atmel, ST and
// onsemi give 10 ms or less for every write of these parts.
//
// ERAL and WRAL count as two write cycles on the smaller parts; on the
// 93C76/86 they take three and six (15 and 30 ms against 5 ms a word).
constexpr BulkCycles kSmallBulk{2, 2}, kLargeBulk{3, 6};
constexpr std::array<ChipRow, kChipTypeCount> kChips = {{
    {"93C46", {{7, 8, 127}, {6, 16, 63}}, 50'000, kSmallBulk},
    {"93C56", {{9, 8, 255}, {8, 16, 127}}, 50'000, kSmallBulk},
    {"93C57", {{8, 8, 255}, {7, 16, 127}}, 50'000, kSmallBulk},
    {"93C66", {{9, 8, 511}, {8, 16, 255}}, 50'000, kSmallBulk},
    {"93C06", {{7, 8, 31}, {6, 16, 15}}, 50'000, kSmallBulk},
    {"93C76", {{11, 8, 1023}, {10, 16, 511}}, 100'000, kLargeBulk},
    {"93C86", {{11, 8, 2047}, {10, 16, 1023}}, 100'000, kLargeBulk},
}};

// The chip types by the bytes they hold, the lower type first among equals.
constexpr std::array<ChipType, kChipTypeCount> typesBySize() {
  const auto bytesOf = [](ChipType chipType) { return kChips[chipTypeNumber(chipType) - 1u].byMode[0].lastAddress; };
  std::array<ChipType, kChipTypeCount> types{};
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = static_cast<ChipType>(i + 1);
  for (std::size_t i = 1; i < types.size(); ++i)
    for (std::size_t j = i; j > 0 && bytesOf(types[j]) < bytesOf(types[j - 1]); --j) std::swap(types[j], types[j - 1]);
  return types;
}

constexpr std::array<ChipType, kChipTypeCount> kTypesBySize = typesBySize();

const ChipRow& rowOf(ChipType chipType) { return kChips[static_cast<std::size_t>(chipTypeNumber(chipType) - 1)]; }

}  // namespace

const ChipGeometry& chipGeometry(ChipType chipType, Organisation mode) {
  return rowOf(chipType).byMode[modeNumber(mode) - 1];
}

const ChipGeometry& chipGeometry(const ChipInSocket& chip) { return chipGeometry(chip.chipType, chip.mode); }

std::uint32_t readyTimeoutMicros(ChipType chipType) { return rowOf(chipType).readyTimeoutMicros; }

BulkCycles bulkCycles(ChipType chipType) { return rowOf(chipType).bulk; }

std::uint16_t ewenField(const ChipGeometry& geometry) {
  return static_cast<std::uint16_t>((1u << geometry.addressBits) - 1);
}
std::uint16_t ewdsField(const ChipGeometry&) { return 0; }
std::uint16_t eralField(const ChipGeometry& geometry) {
  return static_cast<std::uint16_t>(1u << (geometry.addressBits - 1));
}
std::uint16_t wralField(const ChipGeometry& geometry) {
  return static_cast<std::uint16_t>((1u << (geometry.addressBits - 1)) - 1);
}

std::string_view chipName(ChipType chipType) { return rowOf(chipType).name; }

std::optional<ChipType> chipTypeOfName(std::string_view name) {
  for (std::size_t i = 0; i < kChips.size(); ++i)
    if (kChips[i].name == name) return static_cast<ChipType>(i + 1);
  return std::nullopt;
}

std::span<const ChipType> chipTypesBySize() { return kTypesBySize; }
