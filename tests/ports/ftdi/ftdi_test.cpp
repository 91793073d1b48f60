// The FTDI MPSSE back-end, its real code, against a fake chip that decodes
// every MPSSE command and drives the simulated adapter's chips.
#include <gtest/gtest.h>

#include <ftdi.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "ports/ftdi/ftdi_port.h"
#include "ports/port_open_error.h"
#include "ports/sim/adapter.h"
#include "programmer/instructions.h"
#include "support/device_runs.h"
#include "support/device_scripts.h"
#include "support/fake_ftdi.h"
#include "support/program_run.h"
#include "support/sim_session.h"

namespace {

using ports::FtdiPort;
using testsupport::FakeFtdi;
using Calls = std::vector<std::string>;

const ports::Wiring& kDefault = FtdiPort::defaultWiring();

// The back-end on a fake FT232H wired as the default says.
testsupport::DeviceOpener onFakeFtdi(std::unique_ptr<FakeFtdi>& fake) {
  return [&fake](sim::Adapter& adapter) -> std::unique_ptr<platform::ParallelPort> {
    fake.reset();
    // The device runs hand the opener their simulated adapter.
    fake = std::make_unique<FakeFtdi>(adapter, kDefault);
    return FtdiPort::open("ftdi", "", kDefault);
  };
}

TEST(Ftdi, OpensInMpsseModeWithTheOutputsLowAndLetsThePinsGoAtTheEnd) {
  sim::Adapter emptyAdapter;
  FakeFtdi device(emptyAdapter, kDefault);
  {
    const auto port = FtdiPort::open("ftdi:FT0001", "FT0001", kDefault);
    EXPECT_EQ(device.calls(), (Calls{"interface A", "open 6014 FT0001", "reset", "bitmode 00 00", "bitmode 00 02",
                                     "flush", "bad command AA"}));
    EXPECT_EQ(device.pinDirections(), 0x1B1B);  // CS, CLK, DI, ORG of both sockets; DO an input
    EXPECT_EQ(device.pinLevels(), 0);
    port->writeData(0x93);  // socket 1 CS and CLK, socket 2 CS and ORG
    EXPECT_EQ(device.pinLevels(), 0) << "held back until an answer or a flush";
    port->flush();
    EXPECT_EQ(device.pinLevels(), 0x1809);
    EXPECT_EQ(port->readStatus(), 0xFF);  // empty sockets read high through the pull-ups
  }
  EXPECT_EQ(device.pinDirections(), 0);
  EXPECT_EQ(device.calls().back(), "close");
  EXPECT_FALSE(device.isOpen());
}

TEST(Ftdi, AReadFrameCostsOneRoundTripAndEveryAnswerIsPushedOut) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  FakeFtdi device(adapter, kDefault);
  const auto port = FtdiPort::open("ftdi", "", kDefault);
  testsupport::PortInstalled installed(*port);
  Microwire& bus = installed.adapter();
  ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words16};
  issueEwen(bus, chip);
  issueWrite(bus, chip, 255, 0xC0DE, 0);
  device.resetCounts();
  EXPECT_EQ(issueRead(bus, chip, 255, 0), 0xC0DE);
  EXPECT_EQ(device.roundTrips(), 1);
  EXPECT_EQ(device.writes(), 1);  // the frame and its reads; its deselect goes out with the next
  EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8}, 0, 0), 0xFF);
  EXPECT_EQ(device.latencyWaits(), 0);
  EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "bad command AA"), 1) << "only the probe";
  EXPECT_EQ(area.readFile("sim/socket2.bin").substr(510), "\xC0\xDE");
}

// Samples whose answers would overflow the chip's buffer go out in more
// than one exchange, and still come back in order.
TEST(Ftdi, ManySamplesAreFetchedBeforeTheirAnswersFillTheChip) {
  testsupport::InstantChipsRig rig;
  FakeFtdi device(rig.adapter, kDefault);
  const auto port = FtdiPort::open("ftdi", "", kDefault);
  device.resetCounts();
  for (int i = 0; i < 1000; ++i) port->sampleStatus();
  std::vector<std::uint8_t> samples;
  port->collectSamples(samples);
  EXPECT_EQ(samples, std::vector<std::uint8_t>(1000, 0xFF));
  EXPECT_EQ(device.roundTrips(), 4);  // 255 samples of two bytes each at a time
  EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "answer buffer overflow"), 0);
}

// A session on the device as it should go: no command the MPSSE does not
// know but the probe of the open, no more answers than its buffer holds,
// every answer pushed out at once.
void expectCleanSession(const FakeFtdi& device) {
  EXPECT_EQ(std::count_if(device.calls().begin(), device.calls().end(),
                          [](const std::string& call) { return call.starts_with("bad command"); }),
            1)
      << "only the probe";
  EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "answer buffer overflow"), 0);
  EXPECT_EQ(device.latencyWaits(), 0);
}

// The same run on the simulated adapter and on the fake FT232H gives the
// same trace of port accesses, the same chips and the same screen.
TEST(Ftdi, TheWholeProgramRunsOnItAsOnTheSimulatedAdapter) {
  std::unique_ptr<FakeFtdi> fake;
  testsupport::expectEveryScreenAsOnSim(onFakeFtdi(fake));
  expectCleanSession(*fake);
}

TEST(Ftdi, EveryBatchCommandRunsOnItAsOnTheSimulatedAdapter) {
  std::unique_ptr<FakeFtdi> fake;
  const testsupport::DeviceOpener opener = onFakeFtdi(fake);
  testsupport::expectEveryBatchCommandAsOnSim([&](sim::Adapter& adapter) {
    if (fake) expectCleanSession(*fake);  // the session of the command before
    return opener(adapter);
  });
  ASSERT_TRUE(fake);
  expectCleanSession(*fake);
}

// The back-end as the host options choose it: --port ftdi:SERIAL with --pins.
TEST(Ftdi, ChosenByTheHostOptionsWithItsPins) {
  testsupport::InstantChipsRig rig;
  const ports::Wiring wiring = ports::applyPins(kDefault, "org1=AD7", FtdiPort::pinSet());
  FakeFtdi device(rig.adapter, wiring, FakeFtdi::Chip::Ft2232h, "FT2Z9");
  ports::PortSettings options = testsupport::simOptions();
  options.port = "ftdi:FT2Z9";
  options.pins = "org1=AD7";
  testsupport::SimSession session(options);
  Microwire& bus = session.adapter();
  ChipInSocket chip{ChipType::k93C46, 1, Organisation::Words16};
  issueEwen(bus, chip);
  issueWrite(bus, chip, 5, 0x4243, 0);
  EXPECT_EQ(issueRead(bus, chip, 5, 0), 0x4243);
  EXPECT_EQ(rig.area.readFile("sim/socket1.bin").substr(10, 2), "BC");
  EXPECT_EQ(device.calls()[1], "open 6010 FT2Z9");
}

struct OpenFailure {
  const char* what;
  std::function<void(FakeFtdi&)> arrange;
  const char* serial;
  const char* reason;
};

TEST(Ftdi, ADeviceThatCannotBeUsedIsNamedWithTheReason) {
  const OpenFailure cases[] = {
      {"absent", [](FakeFtdi&) {}, "OTHER1", "no FT232H, FT2232H or FT4232H with serial number OTHER1"},
      {"not permitted", [](FakeFtdi& fake) { fake.denyAccess(); }, "", "permission denied"},
      {"busy", [](FakeFtdi& fake) { fake.claimElsewhere(); }, "",
       "device is busy, another program or driver holds it: end that program or unload that driver, then try again"},
      {"silent", [](FakeFtdi& fake) { fake.mute(); }, "", "does not answer"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Adapter emptyAdapter;
    FakeFtdi device(emptyAdapter, kDefault);
    c.arrange(device);
    try {
      FtdiPort::open("ftdi:X", c.serial, kDefault);
      ADD_FAILURE() << "opened";
    } catch (const ports::PortOpenError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("cannot open port ftdi:X: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_FALSE(device.isOpen());
  }
}

// A device that no longer completes a transfer is given up on within the
// second the back-end allows an answer, not libftdi1's own five.
TEST(Ftdi, ADeviceThatHangsIsGivenUpOnWithinASecond) {
  struct Case {
    int transfersBefore;
    const char* report;
    const char* wait;
  };
  const Case cases[] = {
      {0, "port ftdi stopped answering: writing failed: usb bulk write failed", "write timed out after 1000 ms"},
      {1, "port ftdi stopped answering: it answered 0 of 2 bytes", "read timed out after 1000 ms"},
  };
  for (const Case& c : cases) {
    testsupport::InstantChipsRig rig;
    FakeFtdi device(rig.adapter, kDefault);
    const auto port = FtdiPort::open("ftdi", "", kDefault);
    device.hangAfter(c.transfersBefore);
    try {
      port->readStatus();
      ADD_FAILURE() << "answered";
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.report);
    }
    EXPECT_EQ(device.calls().back(), c.wait);
  }
}

TEST(Ftdi, TheFt4232hHasNoAcbusSoItsSecondSocketIsEmptyUnlessWiredOnAdbus) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  {
    FakeFtdi device(adapter, kDefault, FakeFtdi::Chip::Ft4232h);
    const auto port = FtdiPort::open("ftdi", "", kDefault);
    EXPECT_EQ(ports::describeWiring(port->wiring(), FtdiPort::pinSet()),
              "socket 1: CS AD3, CLK AD0, DI AD1, DO AD2, ORG AD4\nsocket 2: not wired\n");
    testsupport::PortInstalled installed(*port);
    Microwire& bus = installed.adapter();
    ChipInSocket chip{ChipType::k93C46, 1, Organisation::Words8};
    EXPECT_EQ(issueRead(bus, chip, 0, 0), 0xFF);
    EXPECT_EQ(std::count(device.calls().begin(), device.calls().end(), "bad command AA"), 1)
        << "no high-byte command reaches it";
  }
  FakeFtdi device(adapter, kDefault, FakeFtdi::Chip::Ft4232h);
  const ports::Wiring onAcbus = ports::applyPins(kDefault, "cs1=AC6", FtdiPort::pinSet());
  try {
    FtdiPort::open("ftdi", "", onAcbus);
    ADD_FAILURE() << "opened";
  } catch (const ports::PortOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("the FT4232H has no ACBUS pins"), std::string::npos) << error.what();
  }
  // Socket 1 left out leaves the default socket 2, which the FT4232H lacks.
  const ports::Wiring secondOnly =
      ports::applyPins(kDefault, "cs1=none,clk1=none,di1=none,do1=none,org1=none", FtdiPort::pinSet());
  try {
    FtdiPort::open("ftdi", "", secondOnly);
    ADD_FAILURE() << "opened with no socket";
  } catch (const ports::PortOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("give socket 1 ADBUS pins"), std::string::npos) << error.what();
  }
}

TEST(Ftdi, PinsAreNamedAsFtdiNamesThem) {
  const ports::Wiring wiring =
      ports::applyPins(kDefault, "cs2=ad5,clk2=AD6,di2=AD7,do2=AC7,org2=none", FtdiPort::pinSet());
  EXPECT_EQ(ports::describeWiring(wiring, FtdiPort::pinSet()),
            "socket 1: CS AD3, CLK AD0, DI AD1, DO AD2, ORG AD4\n"
            "socket 2: CS AD5, CLK AD6, DI AD7, DO AC7, ORG not wired (the board fixes the organisation)\n");
  EXPECT_THROW(ports::applyPins(kDefault, "cs1=AD8", FtdiPort::pinSet()), ports::WiringError);
  EXPECT_THROW(ports::applyPins(kDefault, "cs1=BD0", FtdiPort::pinSet()), ports::WiringError);
}

// A board wired otherwise: both bytes are set and read in one frame.
TEST(Ftdi, AWiringAcrossBothBytesReadsAndWritesTheChips) {
  testsupport::InstantChipsRig rig;
  auto& [area, clock, adapter] = rig;
  const ports::Wiring wiring =
      ports::applyPins(kDefault, "do1=AC5,cs2=AD5,clk2=AD6,di2=AD7,org2=AC4,do2=AD2", FtdiPort::pinSet());
  FakeFtdi device(adapter, wiring);
  const auto port = FtdiPort::open("ftdi", "", wiring);
  testsupport::PortInstalled installed(*port);
  Microwire& bus = installed.adapter();
  for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
    ChipInSocket chip{block == 1 ? ChipType::k93C46 : ChipType::k93C66, block, Organisation::Words16};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 9, 0x1234 + block, 0);
    EXPECT_EQ(issueRead(bus, chip, 9, 0), 0x1234 + block);
  }
}

namespace timed {

using Timing = FakeFtdi::PinTiming;

// The slowest chips' minimums at 1.8 V: CLK high and low, CS low between
// instructions, DO valid after the CLK rise and status valid after CS rises.
constexpr std::uint64_t kSlowestMinimumNanos = 1000;

// Instant chips behind the fake, supplied at 1.8 V, where the limits are widest.
struct LowVoltageRig {
  LowVoltageRig() : adapter(config(area), clock) {}
  static sim::AdapterConfig config(const testsupport::WorkArea& area) {
    sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area);
    config.supply = sim::Supply::V1_8;
    return config;
  }
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter;
};

// A 93C66 written and read back in both organisations (socket 2, on pin
// commands) and a 93C46 (socket 1, on clocked commands).
void writeAndReadBothSockets(Microwire& bus) {
  for (const Organisation mode : {Organisation::Words8, Organisation::Words16}) {
    for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
      ChipInSocket chip{block == 1 ? ChipType::k93C46 : ChipType::k93C66, block, mode};
      issueEwen(bus, chip);
      issueWrite(bus, chip, 3, 0xA5C3, 0);
      EXPECT_EQ(issueRead(bus, chip, 3, 0), mode == Organisation::Words16 ? 0xA5C3 : 0xC3);
    }
  }
}

std::uint64_t shortestOf(const Timing& timing) {
  return std::min({timing.clockHigh, timing.clockLow, timing.csLow, timing.readAfterRise});
}

TEST(FtdiTimed, AtTheDefaultClockEveryMinimumOfTheSlowestChipsIsKept) {
  LowVoltageRig rig;
  FakeFtdi device(rig.adapter, kDefault);
  const auto port = FtdiPort::open("ftdi", "", kDefault);
  EXPECT_EQ(device.clockKhz(), 200);
  testsupport::PortInstalled installed(*port);
  Microwire& bus = installed.adapter();
  writeAndReadBothSockets(bus);
  port->flush();
  const Timing& timing = device.pinTiming();
  EXPECT_GE(timing.clockHigh, kSlowestMinimumNanos);
  EXPECT_GE(timing.clockLow, kSlowestMinimumNanos);
  EXPECT_GE(timing.csLow, kSlowestMinimumNanos);
  EXPECT_GE(timing.readAfterRise, kSlowestMinimumNanos);
  EXPECT_NE(timing.readAfterRise, Timing::kNever);
  EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
  expectCleanSession(device);
}

// The default clock keeps the slowest chips' limits with half as much again
// in hand on a device whose command processor runs up to eight times as fast
// as the back-end counts on: the clocked bits take the MPSSE's own clock, and
// so do the waits after the pin changes of socket 2, whose CLK pulses reach
// socket 1's chip only while it is deselected.
TEST(FtdiTimed, AtTheDefaultClockAFasterDeviceBreaksNoLimit) {
  for (const unsigned faster : {2u, 8u}) {
    SCOPED_TRACE(testing::Message() << faster << " times as fast");
    LowVoltageRig rig;
    FakeFtdi device(rig.adapter, kDefault);
    device.runCommandsFaster(faster);
    const auto port = FtdiPort::open("ftdi", "", kDefault);
    testsupport::PortInstalled installed(*port);
    Microwire& bus = installed.adapter();
    writeAndReadBothSockets(bus);
    port->flush();
    EXPECT_GE(shortestOf(device.pinTiming()), ports::withMargin(kSlowestMinimumNanos));
    EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
  }
}

// Without --clock-khz the clock follows --vcc, the lowest supply the chips
// run at: 200 kHz by default, 789 kHz (the divisor's nearest below 800) at
// 5 V, each keeping the limits of its
// supply on both sockets (socket 2 on pin commands) with a command processor
// twice as fast as the back-end counts on; 5 V's clock breaks a chip at 1.8 V.
TEST(FtdiTimed, TheDefaultClockFollowsTheSupplyItIsTold) {
  const std::map<std::string_view, double> clockAt = {{"1.8", 200}, {"2.5", 400}, {"5", 789.47}};
  for (const ports::ChipSupply& supply : ports::chipSupplies())
    for (const bool chipsAtSlowest : {false, true}) {
      // 2.5 V's clock keeps the bare 1.8 V limits: 5 V's does not.
      if (chipsAtSlowest && &supply != &ports::chipSupplies().back()) continue;
      SCOPED_TRACE(std::string(supply.volts) + " V" + (chipsAtSlowest ? ", chips at 1.8 V" : ""));
      testsupport::WorkArea area;
      sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area);
      config.supply = sim::supplyOfVolts(chipsAtSlowest ? "1.8" : supply.volts)->supply;
      platform::SteadyClock clock;
      sim::Adapter adapter(config, clock);
      FakeFtdi device(adapter, kDefault);
      device.runCommandsFaster(2);
      ports::PortSettings options = testsupport::simOptions();
      options.port = "ftdi";
      options.vcc = supply.volts;
      {
        testsupport::SimSession session(options);
        Microwire& bus = session.adapter();
        EXPECT_NEAR(device.clockKhz(), clockAt.at(supply.volts), 0.01);
        if (chipsAtSlowest) {
          for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}})
            issueRead(bus, ChipInSocket{ChipType::k93C66, block, Organisation::Words16}, 3, 0);
        } else {
          writeAndReadBothSockets(bus);
        }
      }
      EXPECT_EQ(adapter.timingViolations().empty(), !chipsAtSlowest)
          << testing::PrintToString(adapter.timingViolations());
    }
}

// The clock asked for is the highest the divisor gives at or below it; a
// clock too fast for the chips shows in the pins' times, and the chips
// behind the fake tell the limits it broke.
TEST(FtdiTimed, TheClockAskedForSetsThePinTimes) {
  struct Case {
    unsigned khz;
    double runsAtKhz;
    bool keepsTheMinimums;
  };
  const Case cases[] = {{1, 1, true},        {200, 200, true},    {250, 250, true},
                        {450, 447.76, true}, {1000, 1000, false}, {30000, 30000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.khz);
    LowVoltageRig rig;
    FakeFtdi device(rig.adapter, kDefault);
    const auto port = FtdiPort::open("ftdi", "", kDefault, c.khz);
    EXPECT_NEAR(device.clockKhz(), c.runsAtKhz, 0.01);
    testsupport::PortInstalled installed(*port);
    Microwire& bus = installed.adapter();
    EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words16}, 0, 0), 0xFFFF);
    EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C66, 2, Organisation::Words16}, 0, 0), 0xFFFF);
    EXPECT_EQ(shortestOf(device.pinTiming()) >= kSlowestMinimumNanos, c.keepsTheMinimums)
        << shortestOf(device.pinTiming()) << " ns";
    EXPECT_EQ(rig.adapter.timingViolations().empty(), c.keepsTheMinimums)
        << testing::PrintToString(rig.adapter.timingViolations());
  }
}

// The pull-ups hold every CS high until the open drives it low; the first
// instruction raises it only after that first deselect has lasted the
// slowest chips' CS-low minimum with a margin, at any clock.
TEST(FtdiTimed, TheFirstSelectAfterTheOpenWaitsForTheSlowestChipsCsLow) {
  constexpr std::uint64_t kMarginedCsLowNanos = kSlowestMinimumNanos * 3 / 2;
  for (const unsigned khz : {FtdiPort::defaultClockKhz(ports::slowestChipSupply().limits), FtdiPort::kMaxClockKhz}) {
    for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
      SCOPED_TRACE(testing::Message() << khz << " kHz, socket " << int{block});
      LowVoltageRig rig;
      FakeFtdi device(rig.adapter, kDefault);
      const auto port = FtdiPort::open("ftdi", "", kDefault, khz);
      testsupport::PortInstalled installed(*port);
      Microwire& bus = installed.adapter();
      issueRead(bus, ChipInSocket{ChipType::k93C46, block, Organisation::Words16}, 0, 0);
      EXPECT_NE(device.pinTiming().firstCsLow, Timing::kNever);
      EXPECT_GE(device.pinTiming().firstCsLow, kMarginedCsLowNanos);
    }
  }
}

// Three-phase clocking stretches every clocked bit; whatever a program
// before left, the open clocks in two phases.
TEST(FtdiTimed, ThreePhaseClockingIsSwitchedOffAtTheOpen) {
  for (const bool leftOn : {false, true}) {
    SCOPED_TRACE(leftOn ? "left on" : "fresh");
    testsupport::InstantChipsRig rig;
    FakeFtdi device(rig.adapter, kDefault);
    if (leftOn) device.leaveThreePhaseClockingOn();
    const auto port = FtdiPort::open("ftdi", "", kDefault);
    testsupport::PortInstalled installed(*port);
    Microwire& bus = installed.adapter();
    EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8}, 0, 0), 0xFF);
    EXPECT_FALSE(device.threePhaseClocking());
  }
}

// The CLK pulses of a socket on the MPSSE's serial pins go out as clocked
// bits; anything else that moves its CLK, and every other socket, as pins.
TEST(FtdiTimed, OnlyTheClkPulsesOfASocketOnTheSerialPinsAreClocked) {
  testsupport::InstantChipsRig rig;
  FakeFtdi device(rig.adapter, kDefault);
  const auto port = FtdiPort::open("ftdi", "", kDefault);
  testsupport::PortInstalled installed(*port);
  Microwire& bus = installed.adapter();
  // A 93C46 x8 in socket 1: 3 + 7 address + 8 data bits.
  EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8}, 0, 0), 0xFF);
  EXPECT_EQ(device.clockedBits(), 18);
  EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C66, 2, Organisation::Words8}, 0, 0), 0xFF);
  EXPECT_EQ(device.clockedBits(), 18) << "socket 2 is on ACBUS";

  // CLK high, then DI high while it stays high: no pulse, the pins follow.
  port->writeData(0x01);
  port->writeData(0x03);
  port->writeData(0x07);
  port->flush();
  EXPECT_EQ(device.pinLevels() & 0x0B, 0x0B);  // CS AD3, CLK AD0, DI AD1
  port->writeData(0x05);
  port->writeData(0x01);
  port->flush();
  EXPECT_EQ(device.pinLevels() & 0x0B, 0x08);
  EXPECT_EQ(device.clockedBits(), 18);
  // A pulse with DI high, then one sampled: clocked, DO read after the pulse.
  port->writeData(0x05);
  port->writeData(0x07);
  port->writeData(0x05);
  port->writeData(0x01);
  port->writeData(0x03);
  port->writeData(0x01);
  EXPECT_EQ(port->readStatus() & 0x20, 0x20);
  EXPECT_EQ(device.clockedBits(), 20);
}

// At the end the pins go back to inputs and their pull-ups raise them: a
// CS left high is first lowered for as long as any deselect lasts.
TEST(FtdiTimed, LettingThePinsGoKeepsTheChipsLimits) {
  testsupport::InstantChipsRig rig;
  FakeFtdi device(rig.adapter, kDefault);
  {
    const auto port = FtdiPort::open("ftdi", "", kDefault);
    port->writeData(0x11);  // CS of both sockets
    port->flush();
  }
  EXPECT_EQ(device.pinDirections(), 0);
  EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
}

// More answers waiting than the chip holds stall it: the write fails.
TEST(FtdiTimed, AnswersBeyondTheChipsBufferAreAnError) {
  sim::Adapter emptyAdapter;
  FakeFtdi device(emptyAdapter, kDefault);
  ftdi_context* context = ftdi_new();
  ASSERT_EQ(ftdi_usb_open_desc(context, 0x0403, 0x6014, nullptr, nullptr), 0);
  ASSERT_EQ(ftdi_set_bitmode(context, 0, BITMODE_MPSSE), 0);
  const std::vector<std::uint8_t> reads(device.answerBufferBytes(), 0x81);
  EXPECT_EQ(ftdi_write_data(context, reads.data(), static_cast<int>(reads.size())), static_cast<int>(reads.size()));
  const std::uint8_t oneMore = 0x81;
  EXPECT_LT(ftdi_write_data(context, &oneMore, 1), 0);
  EXPECT_EQ(device.calls().back(), "answer buffer overflow");
  ftdi_usb_close(context);
  ftdi_free(context);
}

}  // namespace timed

}  // namespace
