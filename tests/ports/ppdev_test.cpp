// The ppdev back-end, its real code, against a fake device that answers from
// the simulated adapter.
#include <gtest/gtest.h>

#include <linux/parport.h>
#include <unistd.h>

#include "platform/clock.h"
#include "ports/port_backend.h"
#include "ports/ppdev/ppdev_port.h"
#include "ports/sim/adapter.h"
#include "programmer/instructions.h"
#include "support/device_runs.h"
#include "support/fake_ppdev.h"
#include "support/port_recorder.h"
#include "support/program_run.h"
#include "support/sim_session.h"
#include "support/vcd_reader.h"

namespace {

using testsupport::FakePpdev;
using Calls = std::vector<std::string>;

const std::string kCompat = "PPSETMODE " + std::to_string(IEEE1284_MODE_COMPAT);

TEST(Ppdev, ClaimsExclusivelyInCompatibilityModeAndReleasesAtTheEnd) {
  sim::Adapter emptyAdapter;
  FakePpdev device(emptyAdapter);
  {
    ports::PpdevPort port(FakePpdev::kDevice, device.clock());
    EXPECT_EQ(device.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", kCompat}));
    port.writeData(0x5A);
    EXPECT_EQ(port.readData(), 0x5A);
    EXPECT_EQ(port.readStatus(), 0xFF);
  }
  EXPECT_EQ(device.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", kCompat, "PPRELEASE", "close"}));
}

// A signal may cut the claim (which waits for the port) or a transfer short
// before it did anything: each is made again, and nothing is lost.
TEST(Ppdev, CallsCutShortBySignalsAreMadeAgain) {
  sim::Adapter emptyAdapter;
  FakePpdev device(emptyAdapter);
  device.interruptEveryCallOnce();
  {
    ports::PpdevPort port(FakePpdev::kDevice, device.clock());
    EXPECT_EQ(device.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", kCompat}));
    for (const std::uint8_t value : {std::uint8_t{0x5A}, std::uint8_t{0xA5}}) {
      port.writeData(value);
      EXPECT_EQ(port.readData(), value);
      EXPECT_EQ(port.readStatus(), 0xFF);
    }
  }
  EXPECT_EQ(device.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", kCompat, "PPRELEASE", "close"}));
}

TEST(Ppdev, SessionReadsBackWhatItWrote) {
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter(ports::simConfig(testsupport::simOptions("93C46,93C66", area.simDir()).sim), clock);
  FakePpdev device(adapter);
  ports::PortSettings options = testsupport::simOptions();
  options.port = std::string("ppdev:") + FakePpdev::kDevice;
  options.traceFile = area.path("trace.vcd");
  {
    testsupport::SimSession session(options);
    Microwire& bus = session.adapter();
    ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words16};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 255, 0xC0DE, 0);
    EXPECT_EQ(issueRead(bus, chip, 255, 0), 0xC0DE);
    EXPECT_EQ(issueRead(bus, chip, 255, 0), 49374);
  }
  EXPECT_EQ(area.readFile("sim/socket2.bin").substr(510), "\xC0\xDE");
  EXPECT_EQ(testsupport::readVcd(area.readFile("trace.vcd")).risingEdges("cs2"), 5);  // 4 frames, one ready wait
  EXPECT_EQ(device.calls().back(), "close");
}

// A data register left high by whatever used the port before: the first
// write drives CS low, and the first instruction raises it again only after
// the chip's CS-low minimum.
TEST(Ppdev, TheFirstSelectAfterTheOpenWaitsForTheChipsCsLow) {
  for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(testing::Message() << "socket " << int{block});
    testsupport::WorkArea area;
    platform::SteadyClock clock;
    sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area);
    config.supply = sim::Supply::V1_8;
    sim::Adapter adapter(config, clock);
    adapter.powerUpWith(0xFF);
    FakePpdev device(adapter);
    ports::PortSettings options = testsupport::simOptions();
    options.port = std::string("ppdev:") + FakePpdev::kDevice;
    {
      testsupport::SimSession session(options);
      Microwire& bus = session.adapter();
      issueRead(bus, ChipInSocket{ChipType::k93C66, block, Organisation::Words16}, 0, 0);
    }
    EXPECT_EQ(adapter.timingViolations(), std::vector<std::string>{});
  }
}

// The program's read-modify-writes of the data register cost one ioctl
// each: the port answers the read from the value it last wrote. Every write
// and every status read is still one ioctl of its own.
TEST(Ppdev, EachLineChangeIsOneWriteAndTheDataRegisterIsNotRead) {
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter(ports::simConfig(testsupport::simOptions("93C46,93C66", area.simDir()).sim), clock);
  FakePpdev device(adapter);
  ports::PpdevPort port(FakePpdev::kDevice, device.clock());
  testsupport::PortRecorder recorder(port);
  testsupport::PortInstalled installed(recorder);
  Microwire& bus = installed.adapter();
  ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words8};
  issueEwen(bus, chip);
  issueWrite(bus, chip, 3, 0x5A, 0);
  EXPECT_EQ(issueRead(bus, chip, 3, 0), 0x5A);
  long writes = 0, dataReads = 0, statusReads = 0;
  for (const testsupport::PortAccess& access : recorder.accesses()) {
    writes += access.kind == testsupport::PortAccess::Kind::WriteData;
    dataReads += access.kind == testsupport::PortAccess::Kind::ReadData;
    statusReads += access.kind == testsupport::PortAccess::Kind::ReadStatus;
  }
  EXPECT_GT(dataReads, writes / 2);  // the program reads before nearly every change
  EXPECT_EQ(device.transfers().dataReads, 0);
  EXPECT_EQ(device.transfers().dataWrites, writes);
  EXPECT_EQ(device.transfers().statusReads, statusReads);
}

// Before its first write the program is told the levels the port has.
TEST(Ppdev, TheDataRegisterIsReadOnceBeforeTheFirstWrite) {
  sim::Adapter emptyAdapter;
  emptyAdapter.writeData(0x24);
  FakePpdev device(emptyAdapter);
  ports::PpdevPort port(FakePpdev::kDevice, device.clock());
  EXPECT_EQ(port.readData(), 0x24);
  EXPECT_EQ(port.readData(), 0x24);
  port.writeData(0x20);
  EXPECT_EQ(port.readData(), 0x20);
  EXPECT_EQ(device.transfers().dataReads, 1);
  EXPECT_EQ(device.transfers().dataWrites, 1);
}

// A port faster than ISA's 1 us a register access must not clock a chip
// faster than it may be at the supply the port keeps to (--vcc; 1.8 V, the
// slowest, by default): at every access time, reading and writing in both
// organisations with the ready wait, no two writes and no write and the
// next status read come closer than the pace (half as much again as the
// supply's longest minimum, 1000 ns at 1.8 V), and the chip model finds no
// limit broken; the pace of a higher supply breaks a chip at 1.8 V.
TEST(Ppdev, AFasterPortKeepsTheTimingOfTheChipsSupply) {
  for (const ports::ChipSupply& supply : ports::chipSupplies())
    for (const std::uint64_t accessNanos : {FakePpdev::kRegisterAccessNanos, std::uint64_t{800}, std::uint64_t{100}})
      for (const Organisation mode : {Organisation::Words8, Organisation::Words16})
        for (const bool chipsAtSlowest : {false, true}) {
          if (chipsAtSlowest && (&supply == &ports::slowestChipSupply() || accessNanos != 100)) continue;
          SCOPED_TRACE(std::string(supply.volts) + " V, " + std::to_string(accessNanos) + " ns an access, " +
                       (mode == Organisation::Words8 ? "x8" : "x16") + (chipsAtSlowest ? ", chips at 1.8 V" : ""));
          testsupport::WorkArea area;
          sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area);
          config.supply = sim::supplyOfVolts(chipsAtSlowest ? ports::slowestChipSupply().volts : supply.volts)->supply;
          platform::SteadyClock clock;
          sim::Adapter adapter(config, clock);
          FakePpdev device(adapter, accessNanos);
          ports::PpdevPort port(FakePpdev::kDevice, device.clock(), supply.limits);
          testsupport::PortInstalled installed(port);
          Microwire& bus = installed.adapter();
          const ChipInSocket chip{ChipType::k93C66, 2, mode};
          issueEwen(bus, chip);
          issueWrite(bus, chip, 17, 0x5A, 0);
          issueRead(bus, chip, 17, 0);
          EXPECT_GE(device.shortestWriteGapNanos(), ports::withMargin(supply.limits.longest()));
          EXPECT_GE(device.shortestReadDelayNanos(), ports::withMargin(supply.limits.longest()));
          EXPECT_EQ(adapter.timingViolations().empty(), !chipsAtSlowest);
        }
}

std::unique_ptr<FakePpdev> plugged;

std::unique_ptr<platform::ParallelPort> onFakePpdev(sim::Adapter& adapter) {
  plugged.reset();
  plugged = std::make_unique<FakePpdev>(adapter);
  return std::make_unique<ports::PpdevPort>(FakePpdev::kDevice, plugged->clock());
}

// The program's accesses, with the values they read, and its trace are
// those of the simulated adapter itself.
TEST(Ppdev, EveryBatchCommandRunsOnItAsOnTheSimulatedAdapter) {
  testsupport::expectEveryBatchCommandAsOnSim(onFakePpdev);
  plugged.reset();
}

TEST(Ppdev, TheWholeProgramRunsOnItAsOnTheSimulatedAdapter) {
  testsupport::expectEveryScreenAsOnSim(onFakePpdev);
  plugged.reset();
}

struct OpenFailureCase {
  const char* device;
  const char* reason;
};

TEST(Ppdev, DeviceThatCannotBeUsedIsNamedWithTheReason) {
  sim::Adapter emptyAdapter;
  FakePpdev device(emptyAdapter);
  device.refuseClaim();
  const OpenFailureCase cases[] = {
      {FakePpdev::kDeniedDevice, "lp group"},
      {FakePpdev::kDevice, ": another driver, for example lp, or another program holds the port"},
  };
  for (const OpenFailureCase& c : cases) {
    try {
      ports::PpdevPort port(c.device, device.clock());
      ADD_FAILURE() << c.device << " opened";
    } catch (const ports::PortOpenError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.device), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  EXPECT_EQ(device.calls().back(), "close");
}

// Start-up checks the working directory before it touches the port: without
// setpath.ini the port is never opened, let alone claimed, and the user sees
// the message of the missing file and exit code 1, not the port's error.
TEST(Ppdev, WorkingDirectoryIsCheckedBeforeThePortIsOpened) {
  testsupport::WorkArea area;
  ASSERT_EQ(::unlink(area.path("setpath.ini").c_str()), 0);
  const std::string missing = area.path("parport9");
  const auto run = testsupport::runBinaryRaw(area.root(), {"--headless", "--port", "ppdev:" + missing, "--log",
                                                           area.path("events.log"), "--trace", area.path("trace.vcd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Chybi soubor setpath.ini!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(area.readFile("events.log"), "sound 900\ndelay 500\nnosound\nexit 1\n");
  EXPECT_FALSE(area.exists("trace.vcd"));

  sim::Adapter emptyAdapter;
  FakePpdev device(emptyAdapter);
  ports::PortSettings options = testsupport::simOptions();
  options.port = std::string("ppdev:") + FakePpdev::kDevice;
  platform::SteadyClock clock;
  {
    ports::DeferredPort port(options, clock);
    EXPECT_EQ(testsupport::runInProcess(area, "", port).exitCode, 1);
  }
  EXPECT_EQ(device.calls(), Calls{});

  // With the directory in order, a port that cannot be claimed ends the run
  // with code 2 right after the check, before graphics open.
  area.writeSetpath(area.dataDir() + "\r\n");
  device.refuseClaim();
  {
    ports::DeferredPort port(options, clock);
    const auto refused = testsupport::runInProcess(area, "", port);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.log, std::vector<std::string>{});
  }
  EXPECT_EQ(device.calls(), (Calls{"open", "PPEXCL", "PPCLAIM", "close"}));
}

}  // namespace
