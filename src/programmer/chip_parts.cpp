#include "programmer/chip_parts.h"

#include "platform/text.h"
#include "programmer/chip_geometry.h"

namespace {

// Only parts whose organisation is certain. Microchip's suffixes: A = 8-bit
// words only, B = 16-bit words only, C = ORG pin. Atmel, ST and Catalyst
// (onsemi) parts of these names have an ORG pin (Atmel's AT93C86A too: its A
// is no organisation); National's NM93C06 has 16-bit words only. In order
// of size, as `list` shows them.
using enum ChipType;
constexpr std::optional<Organisation> kOrgPin;
constexpr std::optional<Organisation> kX8 = Organisation::Words8;
constexpr std::optional<Organisation> kX16 = Organisation::Words16;

constexpr ChipPart kParts[] = {
    {"93C06", k93C06, kOrgPin},    {"93C46", k93C46, kOrgPin},    {"93C56", k93C56, kOrgPin},
    {"93C57", k93C57, kOrgPin},    {"93C66", k93C66, kOrgPin},    {"93C76", k93C76, kOrgPin},
    {"93C86", k93C86, kOrgPin},    {"M93C06", k93C06, kOrgPin},   {"NM93C06", k93C06, kX16},
    {"AT93C46", k93C46, kOrgPin},  {"M93C46", k93C46, kOrgPin},   {"CAT93C46", k93C46, kOrgPin},
    {"93AA46A", k93C46, kX8},      {"93AA46B", k93C46, kX16},     {"93AA46C", k93C46, kOrgPin},
    {"93LC46A", k93C46, kX8},      {"93LC46B", k93C46, kX16},     {"93LC46C", k93C46, kOrgPin},
    {"93C46A", k93C46, kX8},       {"93C46B", k93C46, kX16},      {"93C46C", k93C46, kOrgPin},
    {"AT93C56", k93C56, kOrgPin},  {"M93C56", k93C56, kOrgPin},   {"CAT93C56", k93C56, kOrgPin},
    {"93AA56A", k93C56, kX8},      {"93AA56B", k93C56, kX16},     {"93AA56C", k93C56, kOrgPin},
    {"93LC56A", k93C56, kX8},      {"93LC56B", k93C56, kX16},     {"93LC56C", k93C56, kOrgPin},
    {"93C56A", k93C56, kX8},       {"93C56B", k93C56, kX16},      {"93C56C", k93C56, kOrgPin},
    {"CAT93C57", k93C57, kOrgPin}, {"AT93C66", k93C66, kOrgPin},  {"M93C66", k93C66, kOrgPin},
    {"CAT93C66", k93C66, kOrgPin}, {"93AA66A", k93C66, kX8},      {"93AA66B", k93C66, kX16},
    {"93AA66C", k93C66, kOrgPin},  {"93LC66A", k93C66, kX8},      {"93LC66B", k93C66, kX16},
    {"93LC66C", k93C66, kOrgPin},  {"93C66A", k93C66, kX8},       {"93C66B", k93C66, kX16},
    {"93C66C", k93C66, kOrgPin},   {"M93C76", k93C76, kOrgPin},   {"CAT93C76", k93C76, kOrgPin},
    {"93AA76A", k93C76, kX8},      {"93AA76B", k93C76, kX16},     {"93AA76C", k93C76, kOrgPin},
    {"93LC76A", k93C76, kX8},      {"93LC76B", k93C76, kX16},     {"93LC76C", k93C76, kOrgPin},
    {"93C76A", k93C76, kX8},       {"93C76B", k93C76, kX16},      {"93C76C", k93C76, kOrgPin},
    {"AT93C86", k93C86, kOrgPin},  {"AT93C86A", k93C86, kOrgPin}, {"M93C86", k93C86, kOrgPin},
    {"CAT93C86", k93C86, kOrgPin}, {"93AA86A", k93C86, kX8},      {"93AA86B", k93C86, kX16},
    {"93AA86C", k93C86, kOrgPin},  {"93LC86A", k93C86, kX8},      {"93LC86B", k93C86, kX16},
    {"93LC86C", k93C86, kOrgPin},  {"93C86A", k93C86, kX8},       {"93C86B", k93C86, kX16},
    {"93C86C", k93C86, kOrgPin},
};

}  // namespace

std::span<const ChipPart> chipParts() { return kParts; }

const ChipPart* chipPartOfName(std::string_view name) {
  for (const ChipPart& part : kParts)
    if (platform::sameIgnoringCase(part.name, name)) return &part;
  return nullptr;
}

std::string genericChipNames() {
  std::vector<std::string> names;
  for (const ChipType chipType : chipTypesBySize()) names.emplace_back(chipName(chipType));
  return platform::alternativesText(names);
}
