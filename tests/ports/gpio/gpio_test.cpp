// The Linux GPIO back-end, its real code, against a fake GPIO controller
// answering the libgpiod calls as the character device does, its lines
// driving the simulated adapter's chips.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/program_exit.h"
#include "ports/gpio/gpio_port.h"
#include "ports/port_open_error.h"
#include "ports/sim/adapter.h"
#include "programmer/device_settings.h"
#include "programmer/instructions.h"
#include "support/device_runs.h"
#include "support/device_scripts.h"
#include "support/fake_gpiod.h"
#include "support/program_run.h"
#include "support/sim_session.h"

namespace {

using ports::GpioPort;
using testsupport::FakeGpioChip;

// Both sockets on a Raspberry Pi's header: socket 1 on the SPI0 pins.
constexpr const char* kPins = "cs1=8,clk1=11,di1=10,do1=9,org1=25,cs2=GPIO7,clk2=21,di2=20,do2=19,org2=26";

ports::Wiring raspberryWiring() { return testsupport::gpioWiring(kPins); }

testsupport::DeviceOpener onFakeChip(std::unique_ptr<FakeGpioChip>& fake) {
  return [&fake](platform::ParallelPort& adapter) -> std::unique_ptr<platform::ParallelPort> {
    fake.reset();
    fake = std::make_unique<FakeGpioChip>(adapter, raspberryWiring());
    return std::make_unique<GpioPort>("gpio", FakeGpioChip::kChip, raspberryWiring());
  };
}

TEST(Gpio, RequestsEveryWiredLineForItselfAndGivesThemBackAtTheEnd) {
  sim::Adapter emptyAdapter;
  FakeGpioChip chip(emptyAdapter, raspberryWiring());
  {
    GpioPort port("gpio", FakeGpioChip::kChip, raspberryWiring());
    EXPECT_EQ(chip.requestedLines(), 10);
    for (const unsigned line : {8u, 11u, 10u, 25u, 7u, 21u, 20u, 26u}) {
      EXPECT_EQ(chip.consumer(line), "prog93") << line;
      EXPECT_TRUE(chip.isOutput(line)) << line;
    }
    EXPECT_FALSE(chip.isOutput(9));
    EXPECT_EQ(chip.consumer(9), "prog93");
    EXPECT_EQ(port.readStatus(), 0xFF);
  }
  EXPECT_EQ(chip.requestedLines(), 0);
  EXPECT_EQ(chip.openChips(), 0);
}

TEST(Gpio, EachLineChangeIsOneCallAndAReadOneMore) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  FakeGpioChip chip(adapter, raspberryWiring());
  GpioPort port("gpio", FakeGpioChip::kChip, raspberryWiring());
  testsupport::PortInstalled installed(port);
  deviceSettings = {4, 2, 2};
  issueEwen();
  issueWrite(200, 0xBEEF, 0);
  const int before = chip.valueCalls();
  EXPECT_EQ(issueRead(200, 0, false), "BEEF");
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
  FakeGpioChip chip(adapter, raspberryWiring());
  host::HostOptions options = testsupport::simOptions();
  options.port = std::string("gpio:") + FakeGpioChip::kChip;
  options.pins = kPins;
  testsupport::SimSession session(options);
  deviceSettings = {1, 1, 1};
  issueEwen();
  issueWrite(5, 0x42, 0);
  EXPECT_EQ(issueRead(5, 0, true), "66");
  EXPECT_EQ(area.readFile("sim/socket1.bin")[5], '\x42');
}

// Removed in the middle of the viewer's whole-chip read, and of a batch read.
TEST(Gpio, RemovedMidRunTheProgramStopsWithCodeTwo) {
  std::unique_ptr<FakeGpioChip> fake;
  const testsupport::DeviceOpener opener = onFakeChip(fake);
  auto removedSoon = [&](platform::ParallelPort& adapter) {
    auto port = opener(adapter);
    fake->removeAfter(400);
    return port;
  };
  testsupport::expectFailingDeviceStopsTheProgram(removedSoon, "port gpio stopped answering: setting its lines failed: No such device");
  EXPECT_EQ(fake->requestedLines(), 0);
}

struct OpenFailure {
  const char* what;
  const char* chipName;
  const char* pins;
  const char* reason;
};

TEST(Gpio, AChipOrLineThatCannotBeUsedIsNamedWithTheReason) {
  const OpenFailure cases[] = {
      {"absent", "gpiochip9", kPins, "cannot open port gpio: No such file or directory"},
      {"not permitted", FakeGpioChip::kDeniedChip, kPins, "Permission denied (the user must be in the gpio group)"},
      {"taken", FakeGpioChip::kChip, kPins, "line 21 (clk2) is taken by \"spi-bitbang\"; free it or wire another line"},
      {"beyond the chip", FakeGpioChip::kChip, "cs1=8,clk1=11,di1=10,do1=40", "line 40 (do1) is not there: the chip has lines 0 to 27"},
      {"no wiring", FakeGpioChip::kChip, "", "a GPIO controller has no default wiring; give it with --pins"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Adapter emptyAdapter;
    FakeGpioChip chip(emptyAdapter, raspberryWiring());
    chip.takeLine(21, "spi-bitbang");
    const ports::Wiring wiring = testsupport::gpioWiring(c.pins);
    try {
      GpioPort port("gpio", c.chipName, wiring);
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

TEST(Gpio, AChipRemovedMidCommandIsTheFatalStopAndIsLeftAlone) {
  for (const int callsLeft : {0, 1, 7}) {
    SCOPED_TRACE(callsLeft);
    testsupport::InstantChipsRig rig;
    auto& [area, clock, adapter] = rig;
    FakeGpioChip chip(adapter, raspberryWiring());
    GpioPort port("gpio:gpiochip0", FakeGpioChip::kChip, raspberryWiring());
    testsupport::PortInstalled installed(port);
    chip.removeAfter(callsLeft);
    try {
      issueRead(3, 0, false);
      ADD_FAILURE() << "no fatal stop";
    } catch (const platform::ProgramExit& exit) {
      EXPECT_EQ(exit.code, platform::exit_code::kFatal);
      EXPECT_EQ(exit.report.rfind("port gpio:gpiochip0 stopped answering: ", 0), 0u) << exit.report;
      EXPECT_NE(exit.report.find("No such device"), std::string::npos) << exit.report;
    }
    const int calls = chip.valueCalls();
    EXPECT_EQ(port.readStatus(), 0xFF);
    port.writeData(0x11);
    port.flush();
    EXPECT_EQ(chip.valueCalls(), calls);
  }
}

TEST(Gpio, WithoutPinsTheBinaryEndsWithOneLineAndCodeTwo) {
  testsupport::WorkArea area;
  for (const std::vector<std::string>& port : {std::vector<std::string>{"--port", "gpio:gpiochip0"},
                                              std::vector<std::string>{"--port", "gpio:/nonexistent/gpiochip", "--pins",
                                                                       "cs1=8,clk1=11,di1=10,do1=9"}}) {
    std::vector<std::string> args = {"--headless", "--screenshot", area.path("end.png")};
    args.insert(args.end(), port.begin(), port.end());
    const auto run = testsupport::runBinaryRaw(area.root(), args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("cannot open port " + port[1] + ": "), std::string::npos) << run.err;
    EXPECT_FALSE(area.exists("end.png"));
  }
}

}  // namespace
