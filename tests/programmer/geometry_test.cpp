// Every chip type in both organisations: the geometry table, the fixed fields
// of the opcode-00 instructions, and a round trip through a simulated chip.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "support/sim_session.h"

namespace {

// By the numbers the data file and the settings dialog give chip types and modes.
struct GeometryCase {
  int chipType;
  int mode;
  std::uint8_t addressBits;
  std::uint8_t dataBits;
  std::uint16_t lastAddress;
  std::uint16_t ewen, ewds, eral, wral;
  ChipType type() const { return *chipTypeOfNumber(chipType); }
  Organisation organisation() const { return *organisationOfNumber(mode); }
};

const GeometryCase kGeometries[] = {
    {1, 1, 7, 8, 127, 127, 0, 64, 63},        {1, 2, 6, 16, 63, 63, 0, 32, 31},
    {2, 1, 9, 8, 255, 511, 0, 256, 255},      {2, 2, 8, 16, 127, 255, 0, 128, 127},
    {3, 1, 8, 8, 255, 255, 0, 128, 127},      {3, 2, 7, 16, 127, 127, 0, 64, 63},
    {4, 1, 9, 8, 511, 511, 0, 256, 255},      {4, 2, 8, 16, 255, 255, 0, 128, 127},
    {5, 1, 7, 8, 31, 127, 0, 64, 63},         {5, 2, 6, 16, 15, 63, 0, 32, 31},
    {6, 1, 11, 8, 1023, 2047, 0, 1024, 1023}, {6, 2, 10, 16, 511, 1023, 0, 512, 511},
    {7, 1, 11, 8, 2047, 2047, 0, 1024, 1023}, {7, 2, 10, 16, 1023, 1023, 0, 512, 511},
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << chipName(c.type()) << " mode " << c.mode; }

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, TableAndFixedFields) {
  const GeometryCase& c = GetParam();
  const ChipGeometry& geometry = chipGeometry(c.type(), c.organisation());
  EXPECT_EQ(geometry.addressBits, c.addressBits);
  EXPECT_EQ(geometry.dataBits, c.dataBits);
  EXPECT_EQ(geometry.lastAddress, c.lastAddress);
  EXPECT_EQ(ewenField(geometry), c.ewen);
  EXPECT_EQ(ewdsField(geometry), c.ewds);
  EXPECT_EQ(eralField(geometry), c.eral);
  EXPECT_EQ(wralField(geometry), c.wral);
}

TEST_P(Geometry, RoundTripThroughSimulatedChip) {
  const GeometryCase& c = GetParam();
  testsupport::SimSession session(testsupport::simOptions(std::string(chipName(c.type())) + ",none"));
  Microwire& bus = session.adapter();
  const ChipInSocket chip{c.type(), 1, c.organisation()};
  const std::uint16_t last = c.lastAddress;
  const std::uint16_t first = 0;
  const bool wide = c.dataBits == 16;
  auto read = [&bus, &chip](std::uint16_t address) { return issueRead(bus, chip, address, 0); };

  issueEwen(bus, chip);
  issueWrite(bus, chip, first, wide ? 0x1234 : 0x12, 0);
  issueWrite(bus, chip, last, wide ? 0xBEEF : 0xA5, 0);
  EXPECT_EQ(read(first), wide ? 0x1234 : 0x12);
  EXPECT_EQ(read(last), wide ? 0xBEEF : 0xA5);

  issueEral(bus, chip);
  EXPECT_EQ(read(first), wide ? 0xFFFF : 0xFF);
  EXPECT_EQ(read(last), wide ? 0xFFFF : 0xFF);

  issueWral(bus, chip, wide ? 0x0F0F : 0x3C);
  EXPECT_EQ(read(first), wide ? 0xF0F : 0x3C);
  EXPECT_EQ(read(last), wide ? 0xF0F : 0x3C);

  issueErase(bus, chip, last);
  EXPECT_EQ(read(last), wide ? 0xFFFF : 0xFF);
  EXPECT_EQ(read(first), wide ? 0xF0F : 0x3C);

  issueEwds(bus, chip);
  issueWrite(bus, chip, first, 0, 0);
  EXPECT_EQ(read(first), wide ? 0xF0F : 0x3C);
}

std::string geometryName(const testing::TestParamInfo<GeometryCase>& test) {
  return std::string(chipName(test.param.type())) + "_mode" + std::to_string(test.param.mode);
}

INSTANTIATE_TEST_SUITE_P(AllChips, Geometry, testing::ValuesIn(kGeometries), geometryName);

// A part that decodes fewer address bits than it clocks, driven as the part
// of the same widths that decodes them all: the ignored top bits alias.
struct AliasCase {
  const char* simulated;  // the part in the socket
  ChipType drivenAs;      // the chip type of the same address widths that decodes every bit
  std::uint16_t words8;   // words the part holds at 8-bit words
  std::uint16_t words16;  // and at 16-bit words
};

const AliasCase kAliases[] = {
    {"93C06", ChipType::k93C46, 32, 16}, {"93C56", ChipType::k93C66, 256, 128}, {"93C76", ChipType::k93C86, 1024, 512}};

void PrintTo(const AliasCase& c, std::ostream* out) { *out << c.simulated; }

class DontCareAddressBits : public testing::TestWithParam<AliasCase> {};

TEST_P(DontCareAddressBits, AliasTheWordsBelow) {
  const AliasCase& c = GetParam();
  testsupport::SimSession session(testsupport::simOptions(std::string(c.simulated) + ",none"));
  Microwire& bus = session.adapter();
  for (const Organisation mode : {Organisation::Words8, Organisation::Words16}) {
    SCOPED_TRACE(mode == Organisation::Words16 ? "16-bit words" : "8-bit words");
    const ChipInSocket chip{c.drivenAs, 1, mode};
    const std::uint16_t held = mode == Organisation::Words16 ? c.words16 : c.words8;
    const std::uint16_t clocked = static_cast<std::uint16_t>(chipGeometry(chip).lastAddress + 1u);
    const std::uint16_t word = mode == Organisation::Words16 ? 0x5AC3 : 0x5A;
    issueEwen(bus, chip);
    issueWrite(bus, chip, static_cast<std::uint16_t>(clocked - 1), word, 0);  // the last address clocked
    issueEwds(bus, chip);
    for (std::uint16_t alias = static_cast<std::uint16_t>(held - 1); alias < clocked; alias += held)
      EXPECT_EQ(issueRead(bus, chip, alias, 0), word) << "address " << alias;
    EXPECT_NE(issueRead(bus, chip, static_cast<std::uint16_t>(held - 2), 0), word);
  }
}

INSTANTIATE_TEST_SUITE_P(SmallerParts, DontCareAddressBits, testing::ValuesIn(kAliases),
                         [](const auto& test) { return std::string(test.param.simulated); });

// The numbers of the data file and the settings dialog, and the four types
// the screens take: the batch mode's 93C06, 93C76 and 93C86 are none of them.
TEST(ChipTypes, NumbersAndTheScreensFour) {
  const std::pair<const char*, bool> byNumber[] = {{"93C46", true},  {"93C56", true},  {"93C57", true}, {"93C66", true},
                                                   {"93C06", false}, {"93C76", false}, {"93C86", false}};
  for (int number = 1; number <= kChipTypeCount; ++number) {
    const auto& [name, onScreens] = byNumber[number - 1];
    SCOPED_TRACE(name);
    const ChipType type = *chipTypeOfNumber(number);
    EXPECT_EQ(chipName(type), name);
    EXPECT_EQ(chipTypeOfName(name), type);
    EXPECT_EQ(ScreenChipType::of(type).has_value(), onScreens);
    EXPECT_EQ(ScreenChipType::ofNumber(number).has_value(), onScreens);
  }
  EXPECT_FALSE(chipTypeOfNumber(0));
  EXPECT_FALSE(chipTypeOfNumber(kChipTypeCount + 1));
  EXPECT_FALSE(chipTypeOfName("93C99"));
  // The settings dialog's Enter: each of the four in turn, then the first again.
  for (std::size_t i = 0; i < kScreenChipTypes.size(); ++i)
    EXPECT_EQ(kScreenChipTypes[i].next(), kScreenChipTypes[(i + 1) % kScreenChipTypes.size()]);
}

}  // namespace
