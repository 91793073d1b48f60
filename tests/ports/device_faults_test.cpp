// Every port back-end's device failing: absent when the program starts, or
// gone in the middle of a run. One table of back-ends, the same assertions
// for every row: exit code 2 and the one line of the report, nothing more
// sent to the device, the device given back, and no file left behind.
//
// The second GPIO test program, built against the libgpiod 2.x stand-in
// (whose gpiod.h is the one found there), has the GPIO controller's fake
// alone: it runs the GPIO rows only.
#include <gpiod.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/program_exit.h"
#include "ports/gpio/gpio_port.h"
#include "ports/sim/adapter.h"
#include "programmer/chip_in_socket.h"
#include "programmer/instructions.h"
#include "support/device_runs.h"
#include "support/fake_gpiod.h"
#include "support/program_run.h"

#ifndef PROG93_TEST_GPIOD_V2_H
#define PROG93_ALL_FAKE_DEVICES
#include "ports/ch341a/ch341a_port.h"
#include "ports/ftdi/ftdi_port.h"
#include "ports/port_backend.h"
#include "ports/ppdev/ppdev_port.h"
#include "support/fake_ch341a.h"
#include "support/fake_ftdi.h"
#include "support/fake_ppdev.h"
#endif

namespace {

using testsupport::FakeGpioChip;

// A row's name names its tests, and is what a failure prints of it.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

#ifdef PROG93_ALL_FAKE_DEVICES

// ---- No device when the program starts: the built program with the real
// libraries, on this machine, which has none of these devices.

struct NoDeviceCase {
  const char* name;
  std::vector<std::string> portArgs;
  const char* report;  // after "prog93: " (and the subcommand's name in a batch run)
  // A USB back-end on a machine whose USB cannot be used at all reports that
  // in its place, with the USB library's reason: the line then names this.
  const char* namedWithoutUsb;
};

void PrintTo(const NoDeviceCase& row, std::ostream* out) { *out << row.name; }

class NoDevice : public testing::TestWithParam<NoDeviceCase> {
 protected:
  // The built program with these arguments and the row's port, which ends
  // with code 2 and the one line of the report (after before) on standard
  // error, nothing on standard output.
  void expectTheStop(std::vector<std::string> args, const std::string& before) const {
    const NoDeviceCase& c = GetParam();
    args.insert(args.end(), c.portArgs.begin(), c.portArgs.end());
    const testsupport::BinaryRun run = testsupport::runBinaryRaw(area_.root(), args);
    EXPECT_EQ(run.exitCode, platform::exit_code::kFatal);
    EXPECT_EQ(run.out, "");
    const std::string line = "prog93: " + before + c.report;
    if (c.namedWithoutUsb && run.err != line + "\n") {
      EXPECT_EQ(run.err.rfind("prog93: " + before + "cannot ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.namedWithoutUsb), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    } else {
      EXPECT_EQ(run.err, line + "\n");
    }
  }
  const testsupport::WorkArea& area() const { return area_; }

 private:
  testsupport::WorkArea area_;
};

const NoDeviceCase kNoDeviceCases[] = {
    {"ch341a", {"--port", "ch341a"}, "cannot open CH341A 1: no CH341A (USB 1a86:5512) is attached", "CH341A 1"},
    {"ftdi", {"--port", "ftdi"}, "cannot open port ftdi: no FT232H, FT2232H or FT4232H is plugged in", "port ftdi"},
    {"ftdi_serial",
     {"--port", "ftdi:NOSUCH1"},
     "cannot open port ftdi:NOSUCH1: no FT232H, FT2232H or FT4232H with serial number NOSUCH1 is plugged in",
     "port ftdi:NOSUCH1"},
    {"gpio_without_pins",
     {"--port", "gpio:gpiochip0"},
     "cannot open port gpio:gpiochip0: a GPIO controller has no default wiring; give it with --pins, for example "
     "--pins cs1=8,clk1=11,di1=10,do1=9,org1=25",
     nullptr},
    {"gpio_chip_missing",
     {"--port", "gpio:/nonexistent/gpiochip", "--pins", "cs1=8,clk1=11,di1=10,do1=9"},
     "cannot open port gpio:/nonexistent/gpiochip: No such file or directory",
     nullptr},
    {"ppdev",
     {"--port", "ppdev:/nonexistent/parport9"},
     "cannot open port /nonexistent/parport9: No such file or directory",
     nullptr},
};

// The screens never open: no screenshot, and the event log holds the exit alone.
TEST_P(NoDevice, TheScreensEndWithOneLineAndCodeTwoBeforeTheyOpen) {
  expectTheStop({"--headless", "--screenshot", area().path("end.png"), "--log", area().path("log")}, "");
  EXPECT_FALSE(area().exists("end.png"));
  EXPECT_EQ(area().readFile("log"), "exit 2\n");
}

TEST_P(NoDevice, ABatchCommandEndsWithOneLineAndCodeTwo) {
  expectTheStop({"read", "--chip", "93C46", "--org", "8", area().path("data/out.bin")}, "read: ");
  EXPECT_FALSE(area().exists("data/out.bin"));
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, NoDevice, testing::ValuesIn(kNoDeviceCases), caseName<NoDeviceCase>);

// Every back-end of the table but the simulated adapter, which is always
// there, has its absent device among the cases.
TEST(NoDeviceCases, CoverEveryBackEndWithADevice) {
  for (const ports::PortBackendEntry& entry : ports::portBackends()) {
    if (entry.name == "sim") continue;
    const bool covered = std::any_of(std::begin(kNoDeviceCases), std::end(kNoDeviceCases), [&](const NoDeviceCase& c) {
      return ports::backendNamed(c.portArgs[1]) == &entry;
    });
    EXPECT_TRUE(covered) << "no case of a missing " << entry.name << " device";
  }
}

#endif  // PROG93_ALL_FAKE_DEVICES

// ---- A device that fails in the middle of a run: the back-end's real code
// on its fake device, the fault armed once the port is open.

// The back-end open on a fake device that is about to fail.
struct FailingDevice {
  std::unique_ptr<platform::ParallelPort> port;
  std::function<long()> traffic;   // what has reached the device so far
  std::function<bool()> released;  // no longer held: the device is free for other programs
  std::shared_ptr<void> fake;      // kept while the checks above may ask it
};

using PlugIn = std::function<FailingDevice(sim::Adapter& adapter)>;

struct FaultCase {
  const char* name;
  PlugIn plugIn;
  int socket;  // one the back-end's default wiring has
  // The one line of the fatal stop; a # stands for a number, the sizes of
  // the transfer that failed, which differ between a word read and a
  // whole-chip read.
  std::string report;
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

bool isReport(const std::string& report, std::string_view expected) {
  std::string pattern;
  for (const char c : expected) {
    if (c == '#')
      pattern += "[0-9]+";
    else if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ')
      pattern += c;
    else
      pattern += std::string("\\") + c;
  }
  return std::regex_match(report, std::regex(pattern));
}

// Of each back-end: its fake device plugged in, the back-end opened on it,
// what of the program's traffic reached the fake, and whether the fake is
// free again.
template <typename Fake>
struct BackEnd;

template <>
struct BackEnd<FakeGpioChip> {
  static auto plugIn(sim::Adapter& adapter) {
    return std::make_shared<FakeGpioChip>(adapter, testsupport::raspberryPiWiring());
  }
  static auto open(FakeGpioChip& fake) {
    return std::make_unique<ports::GpioPort>("gpio", FakeGpioChip::kChip, testsupport::raspberryPiWiring(),
                                             fake.clock());
  }
  static long traffic(const FakeGpioChip& fake) { return fake.valueCalls(); }
  static bool released(const FakeGpioChip& fake) { return fake.requestedLines() == 0 && fake.openChips() == 0; }
};

#ifdef PROG93_ALL_FAKE_DEVICES

using testsupport::FakeCh341a;
using testsupport::FakeFtdi;
using testsupport::FakePpdev;

template <>
struct BackEnd<FakeCh341a> {
  static auto plugIn(sim::Adapter& adapter) {
    return std::make_shared<FakeCh341a>(adapter, ports::Ch341aPort::defaultWiring());
  }
  static auto open(FakeCh341a&) { return std::make_unique<ports::Ch341aPort>(1, ports::Ch341aPort::defaultWiring()); }
  static long traffic(const FakeCh341a& fake) { return fake.outTransfers() + fake.inTransfers(); }
  static bool released(const FakeCh341a& fake) { return !fake.claimed() && !fake.open(); }
};

template <>
struct BackEnd<FakeFtdi> {
  static auto plugIn(sim::Adapter& adapter) {
    return std::make_shared<FakeFtdi>(adapter, ports::FtdiPort::defaultWiring());
  }
  static auto open(FakeFtdi&) { return ports::FtdiPort::open("ftdi", "", ports::FtdiPort::defaultWiring()); }
  static long traffic(const FakeFtdi& fake) { return fake.writes(); }
  static bool released(const FakeFtdi& fake) { return !fake.isOpen(); }
};

template <>
struct BackEnd<FakePpdev> {
  static auto plugIn(sim::Adapter& adapter) { return std::make_shared<FakePpdev>(adapter); }
  static auto open(FakePpdev& fake) { return std::make_unique<ports::PpdevPort>(FakePpdev::kDevice, fake.clock()); }
  static long traffic(const FakePpdev& fake) { return fake.transfers().total(); }
  static bool released(const FakePpdev& fake) {
    const std::vector<std::string>& calls = fake.calls();
    return calls.size() >= 2 && calls[calls.size() - 2] == "PPRELEASE" && calls.back() == "close";
  }
};

#endif  // PROG93_ALL_FAKE_DEVICES

// The back-end of this fake, the fault armed once it is open.
template <typename Fake>
PlugIn failing(std::function<void(Fake&)> arm) {
  return [arm](sim::Adapter& adapter) {
    std::shared_ptr<Fake> fake = BackEnd<Fake>::plugIn(adapter);
    FailingDevice device{BackEnd<Fake>::open(*fake), [fake] { return BackEnd<Fake>::traffic(*fake); },
                         [fake] { return BackEnd<Fake>::released(*fake); }, fake};
    arm(*fake);
    return device;
  };
}

#ifdef PROG93_ALL_FAKE_DEVICES
using Ch341aFault = FakeCh341a::Fault;
const std::string kCh341aStopped = "CH341A 1 (USB bus 3, device 11) stopped answering: ";
const std::string kFtdiStopped = "port ftdi stopped answering: ";
const std::string kPpdevVanished = "port /dev/prog93-fake-parport stopped answering: Input/output error";
#endif
const std::string kGpioRemoved = "port gpio stopped answering: setting its lines failed: No such device";

const FaultCase kFaultCases[] = {
#ifdef PROG93_ALL_FAKE_DEVICES
    {"ch341a_unplugged", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(0, Ch341aFault::Unplugged); }), 1,
     kCh341aStopped + "it was unplugged"},
    {"ch341a_unplugged_before_the_reply",
     failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(1, Ch341aFault::Unplugged); }), 1,
     kCh341aStopped + "it was unplugged"},
    {"ch341a_unplugged_mid_read", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(40, Ch341aFault::Unplugged); }),
     1, kCh341aStopped + "it was unplugged"},
    {"ch341a_short_write", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(0, Ch341aFault::Short); }), 1,
     kCh341aStopped + "it took # of # bytes"},
    {"ch341a_transfer_failed", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(1, Ch341aFault::Failed); }), 1,
     kCh341aStopped + "Input/Output Error"},
    {"ftdi_unplugged", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(0); }), 2,
     kFtdiStopped + "writing failed: usb bulk write failed"},
    {"ftdi_unplugged_before_the_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(1); }), 2,
     kFtdiStopped + "it was unplugged"},
    {"ftdi_unplugged_mid_read", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(40); }), 2,
     kFtdiStopped + "writing failed: usb bulk write failed"},
    {"ftdi_short_write", failing<FakeFtdi>([](FakeFtdi& d) { d.shortenNextWrite(); }), 2,
     kFtdiStopped + "it took # of # bytes"},
    {"ftdi_no_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.mute(); }), 2, kFtdiStopped + "it answered 0 of # bytes"},
    {"ftdi_hung", failing<FakeFtdi>([](FakeFtdi& d) { d.hangAfter(0); }), 2,
     kFtdiStopped + "writing failed: usb bulk write failed"},
    {"ftdi_hung_before_the_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.hangAfter(1); }), 2,
     kFtdiStopped + "it answered 0 of # bytes"},
    {"ppdev_vanished", failing<FakePpdev>([](FakePpdev& d) { d.failAfter(0); }), 2, kPpdevVanished},
    {"ppdev_vanished_mid_read", failing<FakePpdev>([](FakePpdev& d) { d.failAfter(2000); }), 2, kPpdevVanished},
#endif
    {"gpio_removed", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(0); }), 2, kGpioRemoved},
    {"gpio_removed_after_a_call", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(1); }), 2, kGpioRemoved},
    {"gpio_removed_mid_frame", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(7); }), 2, kGpioRemoved},
    {"gpio_removed_mid_read", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(400); }), 2, kGpioRemoved},
};

class DeviceFault : public testing::TestWithParam<FaultCase> {
 protected:
  // The opener of the device runs, keeping the device for the checks after
  // them; the device of a run before is unplugged first.
  testsupport::DeviceOpener opener() {
    return [this](sim::Adapter& adapter) {
      device_ = {};
      device_ = GetParam().plugIn(adapter);
      return std::move(device_.port);
    };
  }
  const FailingDevice& device() const { return device_; }

 private:
  FailingDevice device_;
};

// The chip operations stop at the failure; what the program does on its
// way out (reads, writes, the last flush) reaches the device no more, and
// closing the port gives the device back.
TEST_P(DeviceFault, ChipOperationsStopAtItAndTheWayOutLeavesTheDeviceAlone) {
  const FaultCase& c = GetParam();
  testsupport::InstantChipsRig rig;
  FailingDevice device = c.plugIn(rig.adapter);
  {
    testsupport::PortInstalled installed(*device.port);
    Microwire& bus = installed.adapter();
    const ChipInSocket chip{c.socket == 1 ? ChipType::k93C46 : ChipType::k93C66, static_cast<std::uint8_t>(c.socket),
                            Organisation::Words8};
    std::optional<platform::Error> stop;
    for (std::uint16_t address = 0; address < 64 && !stop; ++address) {
      try {
        issueRead(bus, chip, address, 0);
      } catch (const platform::Error& error) {
        stop = error;
      }
    }
    ASSERT_TRUE(stop) << "no fatal stop";
    EXPECT_EQ(stop->exitCode(), platform::exit_code::kFatal);
    EXPECT_TRUE(isReport(stop->what(), c.report)) << stop->what();
    const long traffic = device.traffic();
    EXPECT_NO_THROW(issueRead(bus, chip, 0, 0));
    EXPECT_NO_THROW(device.port->readStatus());
    EXPECT_NO_THROW(device.port->writeData(0x11));
    EXPECT_NO_THROW(device.port->flush());
    EXPECT_EQ(device.traffic(), traffic);
  }
  device.port.reset();
  EXPECT_TRUE(device.released());
}

// The viewer's whole-chip read, and a batch read of the chip, end in the
// fatal stop with the report; the batch read writes no file.
TEST_P(DeviceFault, TheScreensAndABatchReadStopWithCodeTwoAndWriteNoFile) {
  const FaultCase& c = GetParam();
  testsupport::WorkArea screens, batchRun;
  EXPECT_EQ(testsupport::runKeysOn(screens, "<Enter>READ ALL<Enter>", opener()).exitCode, platform::exit_code::kFatal);
  EXPECT_TRUE(device().released());
  const testsupport::DeviceRun run =
      testsupport::runBatchOn(batchRun,
                              {"read", "--chip", c.socket == 2 ? "93C66" : "93C46", "--org", "8", "--socket",
                               std::to_string(c.socket), batchRun.path("data/out.bin")},
                              opener());
  EXPECT_EQ(run.exitCode, platform::exit_code::kFatal);
  EXPECT_TRUE(isReport(run.report, c.report)) << run.report;
  EXPECT_FALSE(batchRun.exists("data/out.bin"));
  EXPECT_TRUE(device().released());
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, DeviceFault, testing::ValuesIn(kFaultCases), caseName<FaultCase>);

}  // namespace
