// The Linux GPIO back-end, its real code, against a fake GPIO controller
// answering the libgpiod calls as the character device does, its lines
// driving the simulated adapter's chips and its time on the adapter's
// timeline. The same tests run on the back-end's libgpiod 1.x and 2.x code.
#include <gtest/gtest.h>

#include "batch/chip_probe.h"
#include "ports/gpio/gpio_port.h"
#include "ports/port_open_error.h"
#include "ports/sim/adapter.h"
#include "programmer/instructions.h"
#include "support/device_runs.h"
#include "support/device_scripts.h"
#include "support/fake_gpiod.h"
#include "support/program_run.h"
#include "support/sim_session.h"

namespace {

using ports::GpioPort;
using testsupport::FakeGpioChip;

using testsupport::kRaspberryPiPins;
using testsupport::raspberryPiWiring;

testsupport::DeviceOpener onFakeChip(std::unique_ptr<FakeGpioChip>& fake) {
  return [&fake](sim::Adapter& adapter) -> std::unique_ptr<platform::ParallelPort> {
    fake.reset();
    fake = std::make_unique<FakeGpioChip>(adapter, raspberryPiWiring());
    return std::make_unique<GpioPort>("gpio", FakeGpioChip::kChip, raspberryPiWiring(), fake->clock());
  };
}

// The instant chips at a supply, for the fake to drive.
struct RigAtSupply {
  explicit RigAtSupply(sim::Supply supply, std::string_view chips = testsupport::kBothSockets)
      : adapter(configAt(area, supply, chips), clock) {}
  static sim::AdapterConfig configAt(const testsupport::WorkArea& area, sim::Supply supply, std::string_view chips) {
    sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area, chips);
    config.supply = supply;
    return config;
  }
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter;
};

TEST(Gpio, RequestsEveryWiredLineForItselfAndGivesThemBackAtTheEnd) {
  sim::Adapter emptyAdapter;
  FakeGpioChip chip(emptyAdapter, raspberryPiWiring());
  {
    GpioPort port("gpio", FakeGpioChip::kChip, raspberryPiWiring(), chip.clock());
    EXPECT_EQ(chip.requestedLines(), 10);
    for (const unsigned line : {8u, 11u, 10u, 25u, 7u, 21u, 20u, 26u}) {
      EXPECT_EQ(chip.consumer(line), "prog93") << line;
      EXPECT_TRUE(chip.isOutput(line)) << line;
    }
    for (const unsigned line : {9u, 19u}) {
      EXPECT_FALSE(chip.isOutput(line)) << line;
      EXPECT_EQ(chip.consumer(line), "prog93") << line;
      EXPECT_EQ(chip.bias(line), FakeGpioChip::Bias::PullUp) << line;
    }
    EXPECT_EQ(port.readStatus(), 0xFF);
  }
  EXPECT_EQ(chip.requestedLines(), 0);
  EXPECT_EQ(chip.openChips(), 0);
}

TEST(Gpio, EachLineChangeIsOneCallAndAReadOneMore) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  FakeGpioChip chip(adapter, raspberryPiWiring());
  GpioPort port("gpio", FakeGpioChip::kChip, raspberryPiWiring(), chip.clock());
  testsupport::PortInstalled installed(port);
  Microwire& bus = installed.adapter();
  ChipInSocket eeprom{ChipType::k93C66, 2, Organisation::Words16};
  issueEwen(bus, eeprom);
  issueWrite(bus, eeprom, 200, 0xBEEF, 0);
  const int before = chip.valueCalls();
  EXPECT_EQ(issueRead(bus, eeprom, 200, 0), 0xBEEF);
  // select (ORG, CS), 11 bits out with DI changes, 16 clocks in with their samples, deselect
  EXPECT_LE(chip.valueCalls() - before, 2 + 3 * 11 + 3 * 16 + 1);
  EXPECT_EQ(area.readFile("sim/socket2.bin").substr(400, 2), "\xBE\xEF");
}

TEST(Gpio, TheWholeProgramRunsOnItAsOnTheSimulatedAdapter) {
  std::unique_ptr<FakeGpioChip> fake;
  testsupport::expectEveryScreenAsOnSim(onFakeChip(fake));
}

TEST(Gpio, EveryBatchCommandRunsOnItAsOnTheSimulatedAdapter) {
  std::unique_ptr<FakeGpioChip> fake;
  testsupport::expectEveryBatchCommandAsOnSim(onFakeChip(fake));
}

// The back-end as the host options choose it: --port gpio:CHIP with --pins.
TEST(Gpio, ChosenByTheHostOptionsWithItsPins) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  FakeGpioChip chip(adapter, raspberryPiWiring());
  chip.followRealTime();
  ports::PortSettings options = testsupport::simOptions();
  options.port = std::string("gpio:") + FakeGpioChip::kChip;
  options.pins = kRaspberryPiPins;
  testsupport::SimSession session(options);
  Microwire& bus = session.adapter();
  ChipInSocket eeprom{ChipType::k93C46, 1, Organisation::Words8};
  issueEwen(bus, eeprom);
  issueWrite(bus, eeprom, 5, 0x42, 0);
  EXPECT_EQ(issueRead(bus, eeprom, 5, 0), 66);
  EXPECT_EQ(area.readFile("sim/socket1.bin")[5], '\x42');
  EXPECT_EQ(adapter.timingViolations(), std::vector<std::string>{});
}

// The board's own behaviour, which the tests below rely on: a DO line that
// nothing drives floats unless a bias or a resistor pulls it up.
TEST(FakeGpio, AnUndrivenLineFloatsUnlessSomethingPullsItUp) {
  struct Case {
    const char* what;
    FakeGpioChip::Bias bias;
    bool resistor;
    bool floats;
  };
  const Case cases[] = {
      {"no bias", FakeGpioChip::Bias::AsIs, false, true},
      {"bias disabled", FakeGpioChip::Bias::Disabled, false, true},
      {"pull-up bias", FakeGpioChip::Bias::PullUp, false, false},
      {"resistor on the board", FakeGpioChip::Bias::AsIs, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Adapter emptyAdapter;
    FakeGpioChip chip(emptyAdapter, raspberryPiWiring());
    if (c.resistor) chip.fitExternalPullUp();
    ASSERT_EQ(chip.request({{9, false, false, c.bias}}, "test"), 0);
    const unsigned offset = 9;
    int highs = 0;
    for (int read = 0; read < 64; ++read) {
      int level = -1;
      ASSERT_EQ(chip.getValues(&offset, &level, 1), 0);
      highs += level;
    }
    if (c.floats) {
      EXPECT_GT(highs, 0);
      EXPECT_LT(highs, 64);
    } else {
      EXPECT_EQ(highs, 64);
    }
  }
}

// An empty socket on a board without a resistor on DO: only the pull-up
// bias keeps the line high, so that the probe finds nothing there, and the
// blank chip in the other socket is named as on the adapter.
TEST(Gpio, AnEmptySocketIsProbedAsEmptyWithoutAResistorOnTheBoard) {
  for (const bool resistor : {false, true}) {
    SCOPED_TRACE(resistor ? "resistor fitted" : "no resistor");
    testsupport::InstantChipsRig rig("none,93C66");
    FakeGpioChip chip(rig.adapter, raspberryPiWiring());
    if (resistor) chip.fitExternalPullUp();
    GpioPort port("gpio", FakeGpioChip::kChip, raspberryPiWiring(), chip.clock());
    testsupport::PortInstalled installed(port);
    Microwire& bus = installed.adapter();
    EXPECT_EQ(batch::probeSocket(bus, 1).line, "socket 1: no chip answers");
    EXPECT_EQ(batch::probeSocket(bus, 2).line,
              "socket 2: 93C56 or 93C66 (9 address bits at 8-bit words, 8 at 16-bit words)");
  }
}

// At each supply the port may keep to (--vcc; 1.8 V, the slowest the chips
// are specified for, by default), with line calls that take 200 ns, and
// 20 ns on a faster board: reading, programming with its ready wait, in
// both organisations, no two changes of the lines come closer and no read
// of DO comes sooner after a change than the pace, half as much again as
// the supply's longest minimum (the 93xx46/56/66 datasheets' 1000 ns for
// CLK high and low, DO and the ready status valid at 1.8 V), and the chip
// model finds no limit broken.
TEST(Gpio, KeepsTheChipsHalfPeriodAtTheirSupply) {
  for (const ports::ChipSupply& supply : ports::chipSupplies())
    for (const std::uint64_t callNanos : {FakeGpioChip::kCallNanos, std::uint64_t{20}})
      for (const Organisation mode : {Organisation::Words8, Organisation::Words16}) {
        SCOPED_TRACE(std::string(supply.volts) + " V, " + std::to_string(callNanos) + " ns a call, " +
                     (mode == Organisation::Words8 ? "8-bit words" : "16-bit words"));
        RigAtSupply rig(sim::supplyOfVolts(supply.volts)->supply);
        FakeGpioChip chip(rig.adapter, raspberryPiWiring(), callNanos);
        GpioPort port("gpio", FakeGpioChip::kChip, raspberryPiWiring(), chip.clock(), supply.limits);
        testsupport::PortInstalled installed(port);
        Microwire& bus = installed.adapter();
        ChipInSocket eeprom{ChipType::k93C66, 2, mode};
        const std::uint64_t start = rig.adapter.nowNanos();
        const int callsBefore = chip.valueCalls();
        issueEwen(bus, eeprom);
        issueWrite(bus, eeprom, 17, 0x5A, 0);
        EXPECT_EQ(issueRead(bus, eeprom, 17, 0), 0x5A);
        EXPECT_GE(chip.shortestChangeGapNanos(), ports::withMargin(supply.limits.longest()));
        EXPECT_GE(chip.shortestReadDelayNanos(), ports::withMargin(supply.limits.longest()));
        EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
        // The waits are on the timeline: at 1.8 V far more time passed than the calls took.
        const std::uint64_t callTime = static_cast<std::uint64_t>(chip.valueCalls() - callsBefore) * callNanos;
        if (&supply == &ports::slowestChipSupply()) {
          EXPECT_GT(rig.adapter.nowNanos() - start, 4 * callTime);
        }
      }
}

// The board's pull-ups hold CS high until the lines are requested as
// outputs driven low: the first instruction raises CS again only after the
// chip's CS-low minimum.
TEST(Gpio, TheFirstSelectAfterTheOpenWaitsForTheChipsCsLow) {
  for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(testing::Message() << "socket " << int{block});
    RigAtSupply rig(sim::Supply::V1_8);
    rig.adapter.powerUpWith(0xFF);
    FakeGpioChip chip(rig.adapter, raspberryPiWiring());
    GpioPort port("gpio", FakeGpioChip::kChip, raspberryPiWiring(), chip.clock());
    testsupport::PortInstalled installed(port);
    Microwire& bus = installed.adapter();
    issueRead(bus, ChipInSocket{ChipType::k93C66, block, Organisation::Words16}, 0, 0);
    EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
  }
}

struct OpenFailure {
  const char* what;
  const char* chipName;
  const char* pins;
  const char* reason;
};

TEST(Gpio, AChipOrLineThatCannotBeUsedIsNamedWithTheReason) {
  const OpenFailure cases[] = {
      {"absent", "gpiochip9", kRaspberryPiPins, "cannot open port gpio: No such file or directory"},
      {"not permitted", FakeGpioChip::kDeniedChip, kRaspberryPiPins,
       "Permission denied (the user must be in the gpio group)"},
      {"named by its label while a chip is not permitted", FakeGpioChip::kLabel, kRaspberryPiPins,
       FakeGpioChip::findsChipsByLabel() ? "Permission denied (the user must be in the gpio group)"
                                         : "No such file or directory"},
      {"taken", FakeGpioChip::kChip, kRaspberryPiPins,
       "line 21 (clk2) is taken by \"spi-bitbang\"; free it or wire another line"},
      {"beyond the chip", FakeGpioChip::kChip, "cs1=8,clk1=11,di1=10,do1=40",
       "line 40 (do1) is not there: the chip has lines 0 to 27"},
      {"no wiring", FakeGpioChip::kChip, "", "a GPIO controller has no default wiring; give it with --pins"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Adapter emptyAdapter;
    FakeGpioChip chip(emptyAdapter, raspberryPiWiring());
    chip.takeLine(21, "spi-bitbang");
    const ports::Wiring wiring = testsupport::gpioWiring(c.pins);
    try {
      GpioPort port("gpio", c.chipName, wiring, chip.clock());
      ADD_FAILURE() << "opened";
    } catch (const ports::PortOpenError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(message.rfind("cannot open port gpio: ", 0), 0u) << message;
    }
    EXPECT_EQ(chip.requestedLines(), 0);
    EXPECT_EQ(chip.consumer(21), "spi-bitbang");
    EXPECT_EQ(chip.openChips(), 0);
  }
}

}  // namespace
