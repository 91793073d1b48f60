// The whole program on a port back-end that drives the simulated chips
// through a fake device, beside the same run on the simulated adapter: a key
// script through the screens and the console, and batch subcommands, each
// with its VCD trace and the chips' contents afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "host/options.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "platform/speaker.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "ports/trace/vcd_trace.h"
#include "support/device_scripts.h"
#include "support/program_run.h"
#include "support/sim_session.h"

namespace testsupport {

// Opens the back-end under test on the simulated adapter (through its fake
// device); an empty function uses the simulated adapter itself.
using DeviceOpener = std::function<std::unique_ptr<platform::ParallelPort>(platform::ParallelPort& adapter)>;

struct DeviceRun {
  int exitCode = -1;
  std::string report;  // the one line of a fatal stop
  std::string trace;  // the VCD of every port access the program made
  std::string socket1, socket2;
  std::vector<std::uint8_t> screen;  // the surface at the end (key scripts)
};

// Chips 93C46 and 93C66 whose programming cycles take no time, so that the
// ready polls are the same on every back-end and the traces match exactly.
inline sim::AdapterConfig instantChips(const WorkArea& area) {
  sim::AdapterConfig config = ports::simConfig(simOptions("93C46,93C66", area.simDir()));
  config.writeMicros = 0;
  return config;
}

// A work area with the instant chips on a simulated adapter, for a device's
// fake to drive.
struct InstantChipsRig {
  WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter{instantChips(area), clock};
};

inline DeviceRun finishRun(const WorkArea& area, int exitCode) {
  DeviceRun run;
  run.exitCode = exitCode;
  run.trace = area.readFile("trace.vcd");
  run.socket1 = area.readFile("sim/socket1.bin");
  run.socket2 = area.readFile("sim/socket2.bin");
  return run;
}

// The key script in this process on the back-end, its chips starting with
// the contents of sim/ in the area.
inline DeviceRun runKeysOn(const WorkArea& area, std::string_view keys, const DeviceOpener& open) {
  platform::SteadyClock clock;
  int exitCode = -1;
  {
    sim::Adapter adapter(instantChips(area), clock);
    std::unique_ptr<platform::ParallelPort> device = open ? open(adapter) : nullptr;
    ports::VcdTrace trace(device ? *device : adapter, area.path("trace.vcd"));
    exitCode = runInProcess(area, keys, trace).exitCode;
  }
  DeviceRun run = finishRun(area, exitCode);
  run.screen = platform::screen().pixels();
  return run;
}

// No sound and no waiting: the settle times of the batch mode pass at once.
class SilentSpeaker final : public platform::Speaker {
 public:
  void sound(int) override {}
  void noSound() override {}
  void delay(int) override {}
};

// The chip operations of the program on this port while the object lives,
// with no display and no waiting; DeviceSettings start from their defaults.
class PortInstalled {
 public:
  explicit PortInstalled(platform::ParallelPort& port) : saved_(platform::installedHost()) {
    platform::installHost({nullptr, nullptr, &speaker_, &clock_, &port});
    deviceSettings = DeviceSettings{};
  }
  ~PortInstalled() { platform::installHost(saved_); }
  PortInstalled(const PortInstalled&) = delete;
  PortInstalled& operator=(const PortInstalled&) = delete;

 private:
  SilentSpeaker speaker_;
  platform::SteadyClock clock_;
  platform::Host saved_;
};

// A batch subcommand (arguments after "prog93") in this process on the back-end.
inline DeviceRun runBatchOn(const WorkArea& area, std::vector<std::string> args, const DeviceOpener& open) {
  args.insert(args.begin(), "prog93");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  const host::ParsedCommandLine parsed = host::parseCommandLine(static_cast<int>(argv.size()), argv.data());
  int exitCode = parsed.exitCode;
  std::string report;
  if (parsed.action == host::ParsedCommandLine::Action::Run) {
    const batch::PreparedBatch prepared = batch::prepareBatch(parsed.batch);
    platform::SteadyClock clock;
    SilentSpeaker speaker;
    sim::Adapter adapter(instantChips(area), clock);
    std::unique_ptr<platform::ParallelPort> device = open ? open(adapter) : nullptr;
    ports::VcdTrace trace(device ? *device : adapter, area.path("trace.vcd"));
    const platform::Host saved = platform::installedHost();
    platform::installHost({nullptr, nullptr, &speaker, &clock, &trace});
    try {
      exitCode = batch::runBatch(prepared);
    } catch (const platform::ProgramExit& exit) {
      exitCode = exit.code;
      report = exit.report;
    }
    platform::installHost(saved);
  }
  DeviceRun run = finishRun(area, exitCode);
  run.report = report;
  return run;
}

inline void expectSameRun(const DeviceRun& run, const DeviceRun& expected) {
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_EQ(run.trace, expected.trace);
  EXPECT_EQ(run.socket1, expected.socket1);
  EXPECT_EQ(run.socket2, expected.socket2);
}

// The key script of every screen on the back-end and on the simulated
// adapter: the same trace, chips, screen and saved file.
inline void expectEveryScreenAsOnSim(const DeviceOpener& open) {
  WorkArea onSim, onDevice;
  const DeviceRun expected = runKeysOn(onSim, kEveryScreenKeys, {});
  const DeviceRun run = runKeysOn(onDevice, kEveryScreenKeys, open);
  expectSameRun(run, expected);
  EXPECT_TRUE(run.screen == expected.screen);
  EXPECT_FALSE(onSim.readFile("data/ZALOHA.tvk").empty());
  EXPECT_EQ(onDevice.readFile("data/ZALOHA.tvk"), onSim.readFile("data/ZALOHA.tvk"));
}

// Every batch subcommand on the back-end and on the simulated adapter, one
// after the other on the same chips: each succeeds with the same trace and
// chips, and the files read are the same.
inline void expectEveryBatchCommandAsOnSim(const DeviceOpener& open) {
  WorkArea onSim, onDevice;
  const auto simCommands = everyBatchCommand(onSim);
  const auto deviceCommands = everyBatchCommand(onDevice);
  for (std::size_t i = 0; i < simCommands.size(); ++i) {
    SCOPED_TRACE(simCommands[i][0] + " " + simCommands[i][2] + " x" + simCommands[i][4]);
    const DeviceRun expected = runBatchOn(onSim, simCommands[i], {});
    const DeviceRun run = runBatchOn(onDevice, deviceCommands[i], open);
    EXPECT_EQ(run.exitCode, 0);
    expectSameRun(run, expected);
  }
  EXPECT_EQ(onDevice.readFile("data/back.tvk"), onSim.readFile("data/back.tvk"));
  EXPECT_EQ(onDevice.readFile("data/s1.bin"), onSim.readFile("data/s1.bin"));
}

// A device that fails soon after it opens (as the opener arranges): the
// viewer's whole-chip read and a batch read both end in the fatal stop with
// this report, and the batch read writes no file.
inline void expectFailingDeviceStopsTheProgram(const DeviceOpener& openFailingSoon, const std::string& report) {
  WorkArea screens, batchRun;
  EXPECT_EQ(runKeysOn(screens, "<Enter>READ ALL<Enter>", openFailingSoon).exitCode, platform::exit_code::kFatal);
  const DeviceRun run = runBatchOn(
      batchRun, {"read", "--chip", "93C66", "--org", "8", "--socket", "2", batchRun.path("data/out.bin")}, openFailingSoon);
  EXPECT_EQ(run.exitCode, platform::exit_code::kFatal);
  EXPECT_EQ(run.report, report);
  EXPECT_FALSE(batchRun.exists("data/out.bin"));
}

}  // namespace testsupport
