// Every port back-end's device failing: absent when the program starts, or
// gone in the middle of a run. Each back-end's test folder gives its rows
// (support/device_faults.h); the same assertions for every row: exit code 2
// and the one line of the report, nothing more sent to the device, the
// device given back, and no file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/program_exit.h"
#include "ports/sim/adapter.h"
#include "programmer/chip_in_socket.h"
#include "programmer/instructions.h"
#include "support/device_faults.h"
#include "support/device_runs.h"
#include "support/program_run.h"

namespace {

using testsupport::FailingDevice;
using testsupport::FaultCase;
using testsupport::NoDeviceCase;

// A row's name names its tests, and is what a failure prints of it.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// ---- No device when the program starts: the built program with the real
// libraries, on this machine, which has none of these devices.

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

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, NoDevice, testing::ValuesIn(testsupport::noDeviceCases()),
                         caseName<NoDeviceCase>);

// ---- A device that fails in the middle of a run: the back-end's real code
// on its fake device, the fault armed once the port is open.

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

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, DeviceFault, testing::ValuesIn(testsupport::faultCases()), caseName<FaultCase>);

}  // namespace
