// The simulated chips' datasheet: address width, word width and word count
// of every 93Cxx part the simulator offers, independent of the program's own
// geometry table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

// One organisation of a part.
struct OrgShape {
  std::uint8_t addressBits;  // bits clocked after the opcode
  std::uint8_t dataBits;     // 8 or 16
  std::uint16_t wordMask;    // address bits the part decodes: words held - 1
};

struct ChipModel {
  std::string_view name;  // as --sim-chips names it, in upper case
  OrgShape x8;            // ORG low; a part without ORG pin has its one shape in both
  OrgShape x16;           // ORG high
  std::size_t bytes;      // capacity
};

// Every part of the datasheet table.
std::span<const ChipModel> chipModels();
// The part of that name in any letter case; nullptr when there is none.
const ChipModel* chipModelOfName(std::string_view name);

}  // namespace sim
