// The simulated chips' datasheet timing: the program's frames keep it at every
// supply and at the access times stated for them, too fast an adapter is
// told and fails the batch run, and hand-made frames that break one limit
// each have the effect that limit has on a real chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ports/adapter_wiring.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "programmer/chip_geometry.h"
#include "support/batch_binary_runs.h"
#include "support/program_run.h"
#include "support/sim_session.h"
#include "support/timeline_clock.h"

using namespace testsupport;

namespace {

// Each supply, and the shortest access time at which the program's frames
// keep all of its limits: the status read one access after CS rises in the
// ready wait needs the status-valid time.
struct SupplyCase {
  std::string volts;
  std::uint32_t lowestAccessNanos;
};
const std::vector<SupplyCase> kSupplyCases = {{"1.8", 1000}, {"2.5", 500}, {"5", 250}};

class ProgramTiming : public ::testing::TestWithParam<Geometry> {};

// A write of every word with its verify, on a fresh erased chip: WRITE frames,
// their ready waits and the READ frames of the verify.
BinaryRun writeAllWords(const Geometry& geometry, const std::string& volts, const std::vector<std::string>& timing,
                        const std::vector<std::uint16_t>& words, WorkArea& area) {
  area.writeFile("image.bin", bytesOf(words, geometry.org));
  return runBinaryRaw(area.root(), with({"write", "--all-words", "--settle-ms", "0", "--sim-dir", "sim", "--sim-chips",
                                         geometry.simChips(), "--sim-vcc", volts, "image.bin"},
                                        with(geometry.target(), timing)));
}

}  // namespace

TEST_P(ProgramTiming, FramesKeepEveryLimitAtTheStatedAccessTimesAndOneLessIsTold) {
  const Geometry geometry = GetParam();
  const std::vector<std::uint16_t> words = randomWords(geometry);
  for (const SupplyCase& supply : kSupplyCases) {
    SCOPED_TRACE(geometry.name() + " at " + supply.volts + " V");
    const std::string lowest = std::to_string(supply.lowestAccessNanos);
    const std::string tooFast = std::to_string(supply.lowestAccessNanos - 1);
    for (const std::vector<std::string>& timing : std::vector<std::vector<std::string>>{
             {"--sim-write-us", "20"}, {"--sim-write-us", "20", "--sim-access-ns", lowest}}) {
      WorkArea area;
      const BinaryRun run = writeAllWords(geometry, supply.volts, timing, words, area);
      EXPECT_EQ(run.exitCode, 0) << timing.back() << run.out << run.err;
      EXPECT_FALSE(mentions(run.err, "simulated chip")) << timing.back() << run.err;
      EXPECT_TRUE(mentions(run.out, "verified")) << run.out;
    }
    // No write cycle: the early status read still finds the chip ready and
    // every word comes out right, yet the run is not to be trusted.
    WorkArea area;
    const BinaryRun run =
        writeAllWords(geometry, supply.volts, {"--sim-write-us", "0", "--sim-access-ns", tooFast}, words, area);
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    EXPECT_TRUE(mentions(run.err, "simulated chip in socket 1: status read " + tooFast +
                                      " ns after CS rose, valid only after " + lowest + " ns at " + supply.volts +
                                      " V\n"))
        << run.err;
    EXPECT_TRUE(mentions(run.err,
                         "prog93: write: the port's accesses broke the chip's datasheet timing (1 limit, "
                         "told above), so the result cannot be trusted\n"))
        << run.err;
    EXPECT_EQ(area.readFile("sim/socket1.bin"), bytesOf(words, geometry.org));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryChip, ProgramTiming, ::testing::ValuesIn(everyGeometry()),
                         [](const auto& test) { return test.param.name(); });

// A read far too fast for a 1.8 V chip: its clock pulses are not seen, the
// limit is named and the run fails, and no file is taken for the chip's.
TEST(ProgramTooFast, AReadTooFastForA1V8ChipIsToldByNameAndFails) {
  WorkArea area;
  const BinaryRun run = runBinaryRaw(area.root(), {"read", "--chip", "93C46", "--org", "8", "--sim-dir", "sim",
                                                   "--sim-vcc", "1.8", "--sim-access-ns", "100", "out.bin"});
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_TRUE(mentions(run.err, "simulated chip in socket 1: CLK high for 200 ns, the chip needs 1000 ns at 1.8 V\n"))
      << run.err;
  EXPECT_TRUE(mentions(run.err, "so the result cannot be trusted\n")) << run.err;
}

namespace {

constexpr std::uint64_t kMicrosecond = 1000;  // ns
const ports::AdapterSocketWiring& kSocket1 = ports::kAdapterWiring[0];
constexpr std::string_view kReadWord5 = "1 10 0000101";  // 93C46, 8-bit words

// The intervals of one clocked bit: CLK low before DI changes, DI set before
// CLK rises, CLK high. Long enough for any supply unless a test says otherwise.
struct BitTiming {
  std::uint64_t lowBeforeDi = kMicrosecond;
  std::uint64_t diSetup = kMicrosecond;
  std::uint64_t high = kMicrosecond;
};

// A 93C46 in socket 1 of an adapter whose accesses take no time, at 5 V:
// the test puts every interval on the timeline itself, and the write cycle
// runs on it too, so a stall of the test's process does not end it.
class TimedFrames : public ::testing::Test {
 protected:
  // Opens the adapter with the chip's bytes 4 and 5 set.
  void open(std::uint8_t word4 = 0x3C, std::uint8_t word5 = 0xA5) {
    std::string bytes(128, '\xFF');
    bytes[4] = static_cast<char>(word4);
    bytes[5] = static_cast<char>(word5);
    area_.writeFile("sim/socket1.bin", bytes);
    sim::AdapterConfig config = ports::simConfig(simOptions("93C46,none", area_.simDir()).sim);
    config.accessNanos = 0;
    config.writeMicros = 3000;
    adapter_.emplace(config, clock_);
    clock_.follow(*adapter_);
  }

  void wait(std::uint64_t nanos) { adapter_->elapse(nanos); }
  void lines(std::uint8_t mask, bool high) {
    data_ = static_cast<std::uint8_t>(high ? data_ | mask : data_ & ~mask);
    adapter_->writeData(data_);
  }
  bool dataOutHigh() { return (adapter_->readStatus() & kSocket1.doStatus) != 0; }

  // CS high after a long low, CS low a while after the last CLK fall.
  void select() {
    wait(kMicrosecond);
    lines(kSocket1.cs, true);
  }
  void deselect() {
    wait(kMicrosecond);
    lines(kSocket1.cs | kSocket1.di, false);
  }
  void bit(bool di, BitTiming timing = {}) {
    wait(timing.lowBeforeDi);
    lines(kSocket1.di, di);
    wait(timing.diSetup);
    lines(kSocket1.clk, true);
    wait(timing.high);
    lines(kSocket1.clk, false);
  }
  void bits(std::string_view text) {
    for (const char c : text)
      if (c != ' ') bit(c == '1');
  }
  // Eight data bits of a READ, DO read readAfterRise after each rising edge.
  std::uint16_t readWord(std::uint64_t readAfterRise) {
    std::uint16_t word = 0;
    for (int i = 0; i < 8; ++i) {
      wait(kMicrosecond);
      lines(kSocket1.clk, true);
      wait(readAfterRise);
      word = static_cast<std::uint16_t>(word << 1 | dataOutHigh());
      wait(kMicrosecond);
      lines(kSocket1.clk, false);
    }
    return word;
  }
  // EWEN, then WRITE to word 1, which starts a write cycle; CS then low for
  // selectLow and high again.
  void writeThenReselect(std::uint64_t selectLow) {
    select();
    bits("1 00 1100000");
    deselect();
    select();
    bits("1 01 0000001 01011010");
    wait(kMicrosecond);
    lines(kSocket1.cs, false);
    wait(selectLow);
    lines(kSocket1.cs, true);
  }
  std::vector<std::string> told() const { return adapter_->timingViolations(); }
  static std::vector<std::string> socket1(const std::string& limit) { return {"simulated chip in socket 1: " + limit}; }

  WorkArea area_;
  TimelineClock clock_;
  std::optional<sim::Adapter> adapter_;
  std::uint8_t data_ = 0;
};

}  // namespace

// Read in the same instant as the rising edge, DO still shows the bit
// before: the word comes out shifted by one, the dummy 0 first. Read at the
// delay exactly, the word is right and nothing is told.
TEST_F(TimedFrames, DataOutReadBeforeItsDelayGivesThePreviousBit) {
  open();
  select();
  bits(kReadWord5);
  EXPECT_EQ(readWord(250), 0xA5);
  EXPECT_TRUE(told().empty());
  deselect();
  select();
  bits(kReadWord5);
  EXPECT_EQ(readWord(0), 0xA5 >> 1);
  EXPECT_EQ(told(), socket1("DO read 0 ns after CLK rose, valid only after 250 ns at 5 V"));
}

// The status read at once after CS rises finds DO not yet driven: the
// pull-up's 1, a "ready" of a chip that is busy.
TEST_F(TimedFrames, StatusReadAtOnceAfterChipSelectReadsReady) {
  open();
  writeThenReselect(kMicrosecond);
  EXPECT_TRUE(dataOutHigh());
  EXPECT_EQ(told(), socket1("status read 0 ns after CS rose, valid only after 250 ns at 5 V"));
  wait(250);
  EXPECT_FALSE(dataOutHigh()) << "busy once the status is valid";
}

// CS low too short: the chip does not see the new select, so it shows no
// status; after a proper select it does.
TEST_F(TimedFrames, ChipSelectLowTooShortIsNotSeen) {
  open();
  writeThenReselect(249);
  wait(kMicrosecond);
  EXPECT_TRUE(dataOutHigh()) << "not driven";
  EXPECT_EQ(told(), socket1("CS low for 249 ns, the chip needs 250 ns at 5 V"));
  lines(kSocket1.cs, false);
  wait(250);
  lines(kSocket1.cs, true);
  wait(kMicrosecond);
  EXPECT_FALSE(dataOutHigh()) << "busy";
}

// A rising edge the chip does not see leaves the READ one address bit short:
// where the dummy 0 belongs DO is still undriven, and it comes one clock
// later. A start bit clocked too soon after CS is not seen at all: the
// rest is taken for another instruction (EWDS), which drives nothing.
TEST_F(TimedFrames, ARisingEdgeTooSoonOrTooShortIsNotSeen) {
  struct Case {
    BitTiming timing;  // of the 6th address bit; CS setup: of the start bit
    bool startBit;
    std::string told;
  };
  const Case cases[] = {
      {{kMicrosecond, kMicrosecond, 249}, false, "CLK high for 249 ns, the chip needs 250 ns at 5 V"},
      {{0, 249, kMicrosecond}, false, "CLK low for 249 ns, the chip needs 250 ns at 5 V"},
      {{0, 49, kMicrosecond}, true, "CS setup before CLK of 49 ns, the chip needs 50 ns at 5 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    adapter_.reset();
    open();
    if (c.startBit) {
      lines(kSocket1.di, true);
      select();
      bit(true, c.timing);
      bits(kReadWord5.substr(1));
    } else {
      select();
      bits("1 10 00001");
      bit(false, c.timing);
      bit(true);
    }
    EXPECT_TRUE(dataOutHigh()) << "no dummy 0 after the address sent";
    bit(false);
    EXPECT_EQ(dataOutHigh(), c.startBit) << "the dummy 0 one clock later, unless the READ was lost";
    EXPECT_EQ(told(), socket1(c.told));
    deselect();
  }
}

// DI changed within the set-up time: the chip takes the level before; within
// the hold time after the rise: the new one. READ of word 5 becomes READ of
// word 4, and READ of word 4 becomes READ of word 5.
TEST_F(TimedFrames, DataInChangedTooCloseToTheRisingEdgeTakesTheOtherLevel) {
  open(0x3C, 0xA5);
  select();
  bits("1 10 000010");
  bit(true, {kMicrosecond, 99, kMicrosecond});
  EXPECT_FALSE(dataOutHigh()) << "the dummy 0";
  EXPECT_EQ(readWord(kMicrosecond), 0x3C);
  EXPECT_EQ(told(), socket1("DI setup before CLK of 99 ns, the chip needs 100 ns at 5 V"));
  deselect();
  select();
  bits("1 10 000010");
  wait(kMicrosecond);
  lines(kSocket1.clk, true);  // address bit 0 = 0 at the rise
  wait(99);
  lines(kSocket1.di, true);
  wait(kMicrosecond);
  lines(kSocket1.clk, false);
  EXPECT_EQ(readWord(kMicrosecond), 0xA5);
  EXPECT_EQ(told().back(), socket1("DI hold after CLK of 99 ns, the chip needs 100 ns at 5 V").front());
}
