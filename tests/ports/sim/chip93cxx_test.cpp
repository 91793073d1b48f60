// The chip model against hand-built line sequences, one per datasheet rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ports/sim/chip93cxx.h"

namespace {

class ManualClock final : public platform::Clock {
 public:
  std::uint64_t nowMicros() override { return now; }
  std::uint64_t now = 1000;
};

// The bench's two times: real time for the write cycles, and the timeline,
// which the lines advance by an ISA port's access time at every write.
struct Bench {
  ManualClock clock;
  sim::Timeline timeline;
  sim::ChipTime time() { return {timeline, clock, sim::Supply::V5, {}}; }
};

constexpr std::uint64_t kAccessNanos = 1000;

// Drives a chip's lines by hand: every call is one data-register write.
class Lines {
 public:
  Lines(sim::Chip93Cxx& chip, sim::Timeline& timeline) : chip_(chip), timeline_(timeline) {}

  void select(bool org = false) { set({true, false, false, org}); }
  void deselect() { set({false, false, false, inputs_.org}); }
  // One bit on DI with a clock pulse; DO as seen right after the rising edge.
  std::optional<bool> clock(bool di) {
    set({true, false, di, inputs_.org});
    set({true, true, di, inputs_.org});
    const std::optional<bool> out = chip_.dataOut();
    set({true, false, di, inputs_.org});
    return out;
  }
  // Clocks a string of '0' and '1'; blanks only for reading.
  void send(std::string_view bits) {
    for (char bit : bits)
      if (bit != ' ') clock(bit == '1');
  }
  std::uint16_t receive(int count) {
    std::uint16_t word = 0;
    for (int i = 0; i < count; ++i) word = static_cast<std::uint16_t>(word << 1 | clock(false).value_or(true));
    return word;
  }
  void pulseChipSelect() {
    deselect();
    select(inputs_.org);
  }

 private:
  void set(sim::ChipInputs inputs) {
    timeline_.advance(kAccessNanos);
    inputs_ = inputs;
    chip_.applyInputs(inputs);
  }
  sim::Chip93Cxx& chip_;
  sim::Timeline& timeline_;
  sim::ChipInputs inputs_;
};

constexpr std::uint32_t kWriteMicros = 3000;

// A 93C46 (7 address bits, 8-bit words) with its memory in view.
struct Chip46 {
  Bench bench;
  ManualClock& clock = bench.clock;
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(128, 0xFF);
  sim::Chip93Cxx chip{*sim::chipModelOfName("93C46"), memory, kWriteMicros, false, bench.time()};
  Lines lines{chip, bench.timeline};

  void instruction(std::string_view bits) {
    lines.select();
    lines.send(bits);
    lines.deselect();
  }
};

// 93C46 x8 fields: start bit, opcode, 7 address bits, 8 data bits.
constexpr std::string_view kEwen = "1 00 1100000";
constexpr std::string_view kWriteAddress5 = "1 01 0000101 10100101";  // 0xA5 to word 5
constexpr std::string_view kReadAddress5 = "1 10 0000101";

TEST(ChipModel, LeadingZerosBeforeTheStartBitAreIgnored) {
  Chip46 c;
  c.memory[5] = 0x3C;
  c.lines.select();
  c.lines.send("0000");
  c.lines.send(kReadAddress5);
  EXPECT_EQ(c.lines.receive(8), 0x3C);
}

TEST(ChipModel, ReadDrivesADummyZeroThenDataOnRisingEdges) {
  Chip46 c;
  c.memory[5] = 0xFF;
  c.lines.select();
  EXPECT_EQ(c.chip.dataOut(), std::nullopt);
  c.lines.send("1 10 000010");
  EXPECT_EQ(c.lines.clock(true), false);  // last address bit, then the dummy 0
  EXPECT_EQ(c.lines.clock(false), true);  // the first data bit comes with the next rising edge
  c.lines.deselect();
  EXPECT_EQ(c.chip.dataOut(), std::nullopt);
}

TEST(ChipModel, WriteWhileDisabledDoesNothing) {
  Chip46 c;
  c.instruction(kWriteAddress5);
  EXPECT_EQ(c.memory[5], 0xFF);
  c.lines.select();
  EXPECT_EQ(c.chip.dataOut(), std::nullopt);  // no cycle: DO not driven
}

TEST(ChipModel, InstructionCutShortByChipSelectDoesNothing) {
  Chip46 c;
  c.instruction(kEwen);
  c.instruction("1 01 0000101 1010010");  // one data bit short
  EXPECT_EQ(c.memory[5], 0xFF);
  c.instruction(kWriteAddress5);
  EXPECT_EQ(c.memory[5], 0xA5);
}

TEST(ChipModel, ProgrammingStartsWhenChipSelectFallsAndShowsBusyThenReady) {
  Chip46 c;
  c.instruction(kEwen);
  c.lines.select();
  c.lines.send(kWriteAddress5);
  EXPECT_EQ(c.memory[5], 0xFF);
  c.lines.pulseChipSelect();
  EXPECT_EQ(c.memory[5], 0xA5);
  EXPECT_EQ(c.chip.dataOut(), false);
  c.clock.now += kWriteMicros - 1;
  EXPECT_EQ(c.chip.dataOut(), false);
  c.clock.now += 1;
  EXPECT_EQ(c.chip.dataOut(), true);
  c.lines.send("1");  // a start bit ends the status display
  EXPECT_EQ(c.chip.dataOut(), std::nullopt);
}

TEST(ChipModel, EraseAllTakesTwoWriteCycles) {
  Chip46 c;
  c.memory[9] = 0;
  c.instruction(kEwen);
  c.lines.select();
  c.lines.send("1 00 1000000");
  c.lines.pulseChipSelect();
  EXPECT_EQ(c.memory[9], 0xFF);
  c.clock.now += kWriteMicros;
  EXPECT_EQ(c.chip.dataOut(), false);
  c.clock.now += kWriteMicros;
  EXPECT_EQ(c.chip.dataOut(), true);
}

// ERAL and WRAL at 8-bit words, in write cycles: twice one up to the 93C66,
// three and six times one on the 93C76/86 (their datasheet's 15 and 30 ms
// against 5 ms).
TEST(ChipModel, EraseAllAndWriteAllTakeThePartsBulkTime) {
  struct Part {
    const char* name;
    std::string_view ewen, eral, wral;
    std::uint64_t eralCycles, wralCycles;
  };
  const Part parts[] = {
      {"93C46", kEwen, "1 00 1000000", "1 00 0100000 01011010", 2, 2},
      {"93C86", "1 00 11000000000", "1 00 10000000000", "1 00 01000000000 01011010", 3, 6},
  };
  for (const Part& part : parts) {
    for (const bool writeAll : {false, true}) {
      SCOPED_TRACE(std::string(part.name) + (writeAll ? " WRAL" : " ERAL"));
      Bench bench;
      const sim::ChipModel* model = sim::chipModelOfName(part.name);
      std::vector<std::uint8_t> memory(model->bytes, 0);
      sim::Chip93Cxx chip(*model, memory, kWriteMicros, false, bench.time());
      Lines lines(chip, bench.timeline);
      lines.select();
      lines.send(part.ewen);
      lines.deselect();
      lines.select();
      lines.send(writeAll ? part.wral : part.eral);
      lines.pulseChipSelect();
      EXPECT_EQ(memory.back(), writeAll ? 0x5A : 0xFF);
      bench.clock.now += (writeAll ? part.wralCycles : part.eralCycles) * kWriteMicros - 1;
      EXPECT_EQ(chip.dataOut(), false);
      bench.clock.now += 1;
      EXPECT_EQ(chip.dataOut(), true);
    }
  }
}

TEST(ChipModel, DisableStopsProgramming) {
  Chip46 c;
  c.instruction(kEwen);
  c.instruction("1 00 0000000");
  c.instruction(kWriteAddress5);
  EXPECT_EQ(c.memory[5], 0xFF);
}

TEST(ChipModel, OrgIsTakenWhenChipSelectRises) {
  Chip46 c;
  c.memory[10] = 0x12;
  c.memory[11] = 0x34;
  c.lines.select(true);  // 16-bit words: 6 address bits
  c.lines.send("1 10 000101");
  EXPECT_EQ(c.lines.receive(16), 0x1234);
}

TEST(ChipModel, The93C56IgnoresItsTopAddressBit) {
  Bench bench;
  std::vector<std::uint8_t> memory(256, 0xFF);
  sim::Chip93Cxx chip(*sim::chipModelOfName("93C56"), memory, kWriteMicros, false, bench.time());
  Lines lines(chip, bench.timeline);
  memory[5] = 0x77;
  lines.select();
  lines.send("1 10 100000101");  // 9 address bits, the top one set
  EXPECT_EQ(lines.receive(8), 0x77);
}

TEST(ChipModel, StuckBusyNeverShowsReady) {
  Bench bench;
  std::vector<std::uint8_t> memory(128, 0xFF);
  sim::Chip93Cxx chip(*sim::chipModelOfName("93C46"), memory, kWriteMicros, true, bench.time());
  Lines lines(chip, bench.timeline);
  lines.select();
  lines.send(kEwen);
  lines.pulseChipSelect();
  lines.send("1 11 0000101");
  lines.pulseChipSelect();
  bench.clock.now += 100 * kWriteMicros;
  EXPECT_EQ(chip.dataOut(), false);
}

}  // namespace

// DO reads high (undriven) until the dummy 0, which comes right after the
// part's own address width at each ORG level; a part without ORG pin takes
// the same width at both.
TEST(ChipModel, TheDummyZeroComesAfterExactlyThePartsAddressWidth) {
  struct Part {
    const char* name;
    int orgLowBits;   // 8-bit words
    int orgHighBits;  // 16-bit words
  };
  const Part parts[] = {
      {"93C46", 7, 6},       {"93C56", 9, 8},     {"93C57", 8, 7},      {"93C66", 9, 8},       {"93C46-X8", 7, 7},
      {"93C46-X16", 6, 6},   {"93C56-X8", 9, 9},  {"93C56-X16", 8, 8},  {"93C57-X8", 8, 8},    {"93C57-X16", 7, 7},
      {"93C66-X8", 9, 9},    {"93C66-X16", 8, 8}, {"93C06", 7, 6},      {"93C76", 11, 10},     {"93C86", 11, 10},
      {"93C06-X8", 7, 7},    {"93C06-X16", 6, 6}, {"93C76-X8", 11, 11}, {"93C76-X16", 10, 10}, {"93C86-X8", 11, 11},
      {"93C86-X16", 10, 10},
  };
  EXPECT_EQ(std::size(parts), sim::chipModels().size()) << "every part the simulator knows";
  for (const Part& part : parts) {
    for (const bool org : {false, true}) {
      SCOPED_TRACE(std::string(part.name) + (org ? " ORG high" : " ORG low"));
      const sim::ChipModel* model = sim::chipModelOfName(part.name);
      ASSERT_NE(model, nullptr);
      Bench bench;
      std::vector<std::uint8_t> memory(model->bytes, 0xFF);
      sim::Chip93Cxx chip(*model, memory, kWriteMicros, false, bench.time());
      Lines lines(chip, bench.timeline);
      lines.select(org);
      EXPECT_FALSE(lines.clock(true).has_value()) << "start bit";
      lines.send("10");
      const int width = org ? part.orgHighBits : part.orgLowBits;
      for (int bit = 1; bit < width; ++bit) EXPECT_FALSE(lines.clock(false).has_value()) << "address bit " << bit;
      EXPECT_EQ(lines.clock(false), std::optional<bool>(false)) << "the dummy 0";
      lines.deselect();
    }
  }
  const sim::ChipModel& fixed = *sim::chipModelOfName("93c46-X16");
  EXPECT_EQ(fixed.x8.addressBits, 6);
  EXPECT_EQ(fixed.x8.dataBits, 16);
}

TEST(ChipModel, AFlakyChipGetsSomeDataBitsWrongOnAFixedPattern) {
  const auto readTwice = [](std::uint32_t seed) {
    Bench bench;
    std::vector<std::uint8_t> memory(128, 0xFF);
    sim::Chip93Cxx chip(*sim::chipModelOfName("93C46"), memory, kWriteMicros, false, bench.time());
    chip.makeDataOutFlaky(seed);
    Lines lines(chip, bench.timeline);
    std::vector<std::uint16_t> words;
    for (int pass = 0; pass < 2; ++pass) {
      lines.select();
      lines.send(std::string("1 10 0000000"));
      for (int word = 0; word < 128; ++word) words.push_back(lines.receive(8));
      lines.deselect();
    }
    return words;
  };
  const std::vector<std::uint16_t> words = readTwice(7);
  EXPECT_NE(std::count(words.begin(), words.end(), 0xFF), static_cast<long>(words.size())) << "some bits read wrong";
  EXPECT_GT(std::count(words.begin(), words.end(), 0xFF), static_cast<long>(words.size() * 3 / 4)) << "most read right";
  EXPECT_EQ(readTwice(7), words) << "the same seed, the same faults";
}
