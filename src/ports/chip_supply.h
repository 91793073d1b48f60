// What a 93Cxx asks of its lines at each supply voltage, as the back-ends
// that time the lines themselves keep to it (--vcc): the lowest supply the
// user vouches for picks the row, and the default row, 1.8 V, is safe
// whatever the chips' supply.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ports {

// Minimum times in nanoseconds: each between two edges of the chip's
// lines, or from an edge until DO is valid.
struct LineLimits {
  std::uint32_t clockHigh;     // CLK high
  std::uint32_t clockLow;      // CLK low
  std::uint32_t selectSetup;   // CS high before CLK rises
  std::uint32_t selectLow;     // CS low between two instructions
  std::uint32_t dataInSetup;   // DI steady before CLK rises
  std::uint32_t dataInHold;    // DI steady after CLK rose
  std::uint32_t dataOutValid;  // DO shows the next bit this long after CLK rose
  std::uint32_t statusValid;   // DO shows busy or ready this long after CS rose
  // The longest of them: one pace that keeps every limit where each change
  // of the lines waits it.
  std::uint32_t longest() const;
};

struct ChipSupply {
  std::string_view volts;   // as --vcc names it: "1.8", "2.5", "5"
  std::string_view covers;  // the supplies it is safe for, for --help
  LineLimits limits;
};

// Every row, the slowest first; the first is the default.
std::span<const ChipSupply> chipSupplies();
const ChipSupply& slowestChipSupply();
// The row of that --vcc value; nullptr when there is none.
const ChipSupply* chipSupplyOfVolts(std::string_view volts);

// Every back-end keeps half as much again as each limit, whatever its
// device's own speed: room for a level translator's delay.
constexpr std::uint64_t withMargin(std::uint64_t limitNanos) { return limitNanos * 3 / 2; }

}  // namespace ports
