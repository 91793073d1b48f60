#include "ports/chip_supply.h"

#include <algorithm>
#include <array>

namespace ports {
namespace {

// The more demanding figure of the Microchip 93AA/93LC/93C46..66 and Atmel
// AT93C46..66 datasheets' AC characteristics in each supply range (a 93AA
// part runs from 1.8 V, a 93LC from 2.5 V, a 93C from 4.5 V). The simulator
// keeps its own table of the chips' limits (sim/datasheet.cpp), apart from
// this one, so that its chips check these figures rather than mirror them.
constexpr std::array<ChipSupply, 3> kSupplies = {{
    //                                     CLK high, low, CS setup, CS low, DI setup, hold, DO valid, status valid
    {"1.8", "any supply from 1.8 V", {1000, 1000, 250, 1000, 400, 400, 1000, 1000}},
    {"2.5", "2.5 V and more, 3.3 V too", {500, 500, 100, 500, 200, 200, 500, 500}},
    {"5", "4.5 V and more", {250, 250, 50, 250, 100, 100, 250, 250}},
}};

}  // namespace

std::uint32_t LineLimits::longest() const {
  return std::max({clockHigh, clockLow, selectSetup, selectLow, dataInSetup, dataInHold, dataOutValid, statusValid});
}

std::span<const ChipSupply> chipSupplies() { return kSupplies; }

const ChipSupply& slowestChipSupply() { return kSupplies.front(); }

const ChipSupply* chipSupplyOfVolts(std::string_view volts) {
  for (const ChipSupply& supply : kSupplies)
    if (supply.volts == volts) return &supply;
  return nullptr;
}

}  // namespace ports
