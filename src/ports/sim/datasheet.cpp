#include "ports/sim/datasheet.h"

#include <array>

#include "platform/text.h"

namespace sim {

namespace {

// Address bits and the words decoded, from the makers' instruction tables:
// ST M93C06/46/56/66/76/86 and Microchip 93xx06/46/56/66/76/86 (7/6 bits for
// the 93C06 and 93C46, 9/8 for the 93C56 and 93C66, 11/10 for the 93C76 and
// 93C86; Atmel and onsemi agree for their parts). The opcode-00 instructions
// take the first two address bits (EWEN 11, ERAL 10, WRAL 01, EWDS 00) and
// ignore the rest. A part that decodes fewer address bits than it clocks
// ignores the top ones: the 93C06 two, the 93C56 and the 93C76 one.
constexpr OrgShape k06x8{7, 8, 0x1F}, k06x16{6, 16, 0x0F};
constexpr OrgShape k46x8{7, 8, 0x7F}, k46x16{6, 16, 0x3F};
constexpr OrgShape k56x8{9, 8, 0xFF}, k56x16{8, 16, 0x7F};
constexpr OrgShape k57x8{8, 8, 0xFF}, k57x16{7, 16, 0x7F};
constexpr OrgShape k66x8{9, 8, 0x1FF}, k66x16{8, 16, 0xFF};
constexpr OrgShape k76x8{11, 8, 0x3FF}, k76x16{10, 16, 0x1FF};
constexpr OrgShape k86x8{11, 8, 0x7FF}, k86x16{10, 16, 0x3FF};

// ERAL and WRAL against a word's write cycle: twice it up to the 93C66; the
// 93C76/86 take 15 ms and 30 ms against 5 ms (Microchip 93LC76/86, DS21131).
constexpr BulkCycles kSmallBulk{2, 2}, kLargeBulk{3, 6};

// The parts with an ORG pin, then those of one fixed organisation (no ORG
// pin: the same shape whatever the line shows).
constexpr std::array<ChipModel, 21> kModels = {{
    {"93C06", k06x8, k06x16, 32, kSmallBulk},        {"93C46", k46x8, k46x16, 128, kSmallBulk},
    {"93C56", k56x8, k56x16, 256, kSmallBulk},       {"93C57", k57x8, k57x16, 256, kSmallBulk},
    {"93C66", k66x8, k66x16, 512, kSmallBulk},       {"93C76", k76x8, k76x16, 1024, kLargeBulk},
    {"93C86", k86x8, k86x16, 2048, kLargeBulk},      {"93C06-X8", k06x8, k06x8, 32, kSmallBulk},
    {"93C06-X16", k06x16, k06x16, 32, kSmallBulk},   {"93C46-X8", k46x8, k46x8, 128, kSmallBulk},
    {"93C46-X16", k46x16, k46x16, 128, kSmallBulk},  {"93C56-X8", k56x8, k56x8, 256, kSmallBulk},
    {"93C56-X16", k56x16, k56x16, 256, kSmallBulk},  {"93C57-X8", k57x8, k57x8, 256, kSmallBulk},
    {"93C57-X16", k57x16, k57x16, 256, kSmallBulk},  {"93C66-X8", k66x8, k66x8, 512, kSmallBulk},
    {"93C66-X16", k66x16, k66x16, 512, kSmallBulk},  {"93C76-X8", k76x8, k76x8, 1024, kLargeBulk},
    {"93C76-X16", k76x16, k76x16, 1024, kLargeBulk}, {"93C86-X8", k86x8, k86x8, 2048, kLargeBulk},
    {"93C86-X16", k86x16, k86x16, 2048, kLargeBulk},
}};

// At each supply the more demanding figure of two makers' 93xx46/56/57/66
// datasheets: Microchip 93AA46/93LC46/93C46 (DS20001749K, table 1-2, AC
// characteristics) and Atmel AT93C46/56/57/66 (AC characteristics). A
// 93AA part runs from 1.8 V, a 93LC from 2.5 V, a 93C from 4.5 V.
constexpr std::array<SupplyTiming, 3> kSupplies = {{
    //                 CLK high, low, CS setup, CS low, DI setup, hold, DO valid, status valid
    {Supply::V1_8, "1.8", {1000, 1000, 250, 1000, 400, 400, 1000, 1000}},
    {Supply::V2_5, "2.5", {500, 500, 100, 500, 200, 200, 500, 500}},
    {Supply::V5, "5", {250, 250, 50, 250, 100, 100, 250, 250}},
}};

}  // namespace

std::span<const SupplyTiming> supplyTimings() { return kSupplies; }

const SupplyTiming& supplyTiming(Supply supply) {
  for (const SupplyTiming& timing : kSupplies)
    if (timing.supply == supply) return timing;
  return kSupplies.back();
}

const SupplyTiming* supplyOfVolts(std::string_view volts) {
  for (const SupplyTiming& timing : kSupplies)
    if (timing.volts == volts) return &timing;
  return nullptr;
}

std::span<const ChipModel> chipModels() { return kModels; }

const ChipModel* chipModelOfName(std::string_view name) {
  for (const ChipModel& model : kModels)
    if (platform::sameIgnoringCase(model.name, name)) return &model;
  return nullptr;
}

}  // namespace sim
