#include "ports/sim/datasheet.h"

#include <array>

#include "platform/text.h"

namespace sim {

namespace {

// The 93C56 clocks as many address bits as the 93C66 but decodes one fewer.
constexpr std::array<ChipModel, 4> kModels = {{
    {"93C46", {7, 8, 0x7F}, {6, 16, 0x3F}, 128},
    {"93C56", {9, 8, 0xFF}, {8, 16, 0x7F}, 256},
    {"93C57", {8, 8, 0xFF}, {7, 16, 0x7F}, 256},
    {"93C66", {9, 8, 0x1FF}, {8, 16, 0xFF}, 512},
}};

}  // namespace

std::span<const ChipModel> chipModels() { return kModels; }

const ChipModel* chipModelOfName(std::string_view name) {
  for (const ChipModel& model : kModels)
    if (platform::sameIgnoringCase(model.name, name)) return &model;
  return nullptr;
}

}  // namespace sim
