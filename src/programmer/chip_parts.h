// Part numbers under which the makers sell chips of the seven geometries: one
// table used by --chip, by `prog93 list` and by the help texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "programmer/chip_type.h"

struct ChipPart {
  std::string_view name;                 // as the maker prints it, in upper case
  ChipType chipType;                     // the geometry it has (see chipGeometry)
  std::optional<Organisation> fixedOrg;  // of a part without an ORG pin; nothing when ORG chooses
};

// Every part, the seven generic names first, smallest chip first.
std::span<const ChipPart> chipParts();
// The part of that name in any letter case; nullptr when there is none.
const ChipPart* chipPartOfName(std::string_view name);
// The generic names, smallest chip first: "93C06, 93C46, ..., 93C76 or 93C86".
std::string genericChipNames();
