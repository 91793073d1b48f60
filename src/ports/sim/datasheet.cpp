#include "ports/sim/datasheet.h"

#include <array>

#include "platform/text.h"

namespace sim {

namespace {

constexpr OrgShape k46x8{7, 8, 0x7F}, k46x16{6, 16, 0x3F};
// The 93C56 clocks as many address bits as the 93C66 but decodes one fewer.
constexpr OrgShape k56x8{9, 8, 0xFF}, k56x16{8, 16, 0x7F};
constexpr OrgShape k57x8{8, 8, 0xFF}, k57x16{7, 16, 0x7F};
constexpr OrgShape k66x8{9, 8, 0x1FF}, k66x16{8, 16, 0xFF};

// The parts with an ORG pin, then those of one fixed organisation (no ORG
// pin: the same shape whatever the line shows).
constexpr std::array<ChipModel, 12> kModels = {{
    {"93C46", k46x8, k46x16, 128},
    {"93C56", k56x8, k56x16, 256},
    {"93C57", k57x8, k57x16, 256},
    {"93C66", k66x8, k66x16, 512},
    {"93C46-X8", k46x8, k46x8, 128},
    {"93C46-X16", k46x16, k46x16, 128},
    {"93C56-X8", k56x8, k56x8, 256},
    {"93C56-X16", k56x16, k56x16, 256},
    {"93C57-X8", k57x8, k57x8, 256},
    {"93C57-X16", k57x16, k57x16, 256},
    {"93C66-X8", k66x8, k66x8, 512},
    {"93C66-X16", k66x16, k66x16, 512},
}};

}  // namespace

std::span<const ChipModel> chipModels() { return kModels; }

const ChipModel* chipModelOfName(std::string_view name) {
  for (const ChipModel& model : kModels)
    if (platform::sameIgnoringCase(model.name, name)) return &model;
  return nullptr;
}

}  // namespace sim
