// The whole program on a port back-end that drives the simulated chips
// through a fake device, beside the same run on the simulated adapter: a key
// script through the screens and the console, and batch subcommands, each
// with its VCD trace and the chips' contents afterwards.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "platform/speaker.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "ports/trace/vcd_trace.h"
#include "programmer/chip_in_socket.h"
#include "support/batch_in_process.h"
#include "support/device_scripts.h"
#include "support/port_recorder.h"
#include "support/program_run.h"
#include "support/sim_session.h"
#include "support/vcd_reader.h"

namespace testsupport {

// Opens the back-end under test on the simulated adapter (through its fake
// device); an empty function uses the simulated adapter itself.
using DeviceOpener = std::function<std::unique_ptr<platform::ParallelPort>(sim::Adapter& adapter)>;

struct DeviceRun {
  int exitCode = -1;
  std::string report;                // the one line of a fatal stop
  std::vector<PortAccess> accesses;  // every port access the program made
  // Of the --trace the program wrote: the input lines after each change, and
  // per socket the DO bits of every word read.
  std::vector<std::string> inputLines;
  std::array<std::vector<std::string>, 2> wordsRead;
  std::string socket1, socket2;
  std::map<std::string, std::string> dataFiles;  // data/, by name
  std::vector<std::string> log;                  // the event log (key scripts)
  std::vector<std::uint8_t> screen;              // the surface at the end (key scripts)
};

// The chips of a run: a 93C46 in socket 1 and a 93C66 in socket 2; a device
// with one socket runs beside the adapter with socket 2 empty.
inline constexpr std::string_view kBothSockets = "93C46,93C66";
inline constexpr std::string_view kSocketOneOnly = "93C46,none";

// Chips (--sim-chips) whose programming cycles take no time, so that the
// ready polls are the same on every back-end and the traces match exactly.
inline sim::AdapterConfig instantChips(const WorkArea& area, std::string_view chips = kBothSockets) {
  sim::AdapterConfig config = ports::simConfig(simOptions(std::string(chips), area.simDir()).sim);
  config.writeMicros = 0;
  return config;
}

// The instant chips behind a device's fake, which puts the time of the
// device's own operations on the adapter's timeline: its accesses of the
// adapter take none of their own.
inline sim::AdapterConfig instantChipsBehindDevice(const WorkArea& area, std::string_view chips = kBothSockets) {
  sim::AdapterConfig config = instantChips(area, chips);
  config.accessNanos = 0;
  return config;
}

// A work area with the instant chips on a simulated adapter, for a device's
// fake to drive.
struct InstantChipsRig {
  explicit InstantChipsRig(std::string_view chips = kBothSockets)
      : adapter(instantChipsBehindDevice(area, chips), clock) {}
  WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter;
};

// The files of the area's data/ directory, by name.
inline std::map<std::string, std::string> dataFilesOf(const WorkArea& area) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(area.dataDir()))
    files[entry.path().filename().string()] = area.readFile("data/" + entry.path().filename().string());
  return files;
}

// The program's run on the back-end's port, traced and every access
// recorded: the simulated adapter itself when open is empty (the trace then
// shows DO as the chips drive it), else the back-end on its fake device.
template <typename Run>
DeviceRun runTracedOn(const WorkArea& area, std::string_view chips, const DeviceOpener& open, Run run) {
  DeviceRun result;
  {
    platform::SteadyClock clock;
    sim::Adapter adapter(open ? instantChipsBehindDevice(area, chips) : instantChips(area, chips), clock);
    std::unique_ptr<platform::ParallelPort> device = open ? open(adapter) : nullptr;
    ports::VcdTrace trace(device ? *device : adapter, area.path("trace.vcd"), device ? nullptr : &adapter);
    PortRecorder recorder(trace);
    run(recorder, result);
    result.accesses = recorder.accesses();
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  result.inputLines = inputLineStates(dump);
  for (const int socket : {1, 2}) result.wordsRead[static_cast<std::size_t>(socket - 1)] = wordsRead(dump, socket);
  result.socket1 = area.readFile("sim/socket1.bin");
  result.socket2 = area.readFile("sim/socket2.bin");
  result.dataFiles = dataFilesOf(area);
  return result;
}

// The key script in this process on the back-end, its chips starting with
// the contents of sim/ in the area.
inline DeviceRun runKeysOn(const WorkArea& area, std::string_view keys, const DeviceOpener& open,
                           std::string_view chips = kBothSockets) {
  DeviceRun run = runTracedOn(area, chips, open, [&](platform::ParallelPort& port, DeviceRun& result) {
    InProcessRun inProcess = runInProcess(area, keys, port);
    result.exitCode = inProcess.exitCode;
    result.log = std::move(inProcess.log);
  });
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

// The program's waits while the object lives, with no display and no
// waiting, and the adapter the chip operations drive on this port.
class PortInstalled {
 public:
  explicit PortInstalled(platform::ParallelPort& port) : adapter_(port, clock_), saved_(platform::installedHost()) {
    platform::installHost({nullptr, nullptr, &speaker_, &clock_, &port});
  }
  Microwire& adapter() { return adapter_; }
  ~PortInstalled() { platform::installHost(saved_); }
  PortInstalled(const PortInstalled&) = delete;
  PortInstalled& operator=(const PortInstalled&) = delete;

 private:
  SilentSpeaker speaker_;
  platform::SteadyClock clock_;
  Microwire adapter_;
  platform::Host saved_;
};

// A batch subcommand (arguments after "prog93") in this process on the back-end.
inline DeviceRun runBatchOn(const WorkArea& area, const std::vector<std::string>& args, const DeviceOpener& open,
                            std::string_view chips = kBothSockets) {
  return runTracedOn(area, chips, open, [&](platform::ParallelPort& port, DeviceRun& result) {
    PortInstalled installed(port);
    const BatchRun batch = runBatchCommand(installed.adapter(), args);
    result.exitCode = batch.exitCode;
    result.report = batch.report;
  });
}

// The run on the back-end is the run on the simulated adapter: the same
// accesses with the same values read, the same trace (the input lines and
// every word read on DO), chips, data files and event log.
inline void expectSameRun(const DeviceRun& run, const DeviceRun& expected) {
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_TRUE(run.accesses == expected.accesses) << "the port accesses differ";
  EXPECT_FALSE(run.accesses.empty());
  EXPECT_FALSE(run.inputLines.empty());
  EXPECT_EQ(run.inputLines, expected.inputLines);
  EXPECT_EQ(run.wordsRead, expected.wordsRead);
  EXPECT_EQ(run.socket1, expected.socket1);
  EXPECT_EQ(run.socket2, expected.socket2);
  EXPECT_EQ(run.dataFiles, expected.dataFiles);
  EXPECT_EQ(run.log, expected.log);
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

}  // namespace testsupport
