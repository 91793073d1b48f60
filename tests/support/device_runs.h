// The whole program on a port back-end that drives the simulated chips
// through a fake device, beside the same run on the simulated adapter: a key
// script through the screens and the console, and batch subcommands, each
// with its VCD trace and the chips' contents afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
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
#include "support/port_recorder.h"
#include "support/program_run.h"
#include "support/vcd_reader.h"
#include "support/sim_session.h"

namespace testsupport {

// Opens the back-end under test on the simulated adapter (through its fake
// device); an empty function uses the simulated adapter itself.
using DeviceOpener = std::function<std::unique_ptr<platform::ParallelPort>(platform::ParallelPort& adapter)>;

// Every port access of the program with the value written or read, a
// sampled status read at its place in the order; the port's own way of
// answering (at once, or sampled and collected) passes through unchanged.
class AccessLog final : public platform::ParallelPort {
 public:
  explicit AccessLog(platform::ParallelPort& inner) : inner_(inner) {}

  void writeData(std::uint8_t value) override {
    accesses_.push_back({PortAccess::Kind::WriteData, value});
    inner_.writeData(value);
  }
  std::uint8_t readData() override { return logged(PortAccess::Kind::ReadData, inner_.readData()); }
  std::uint8_t readStatus() override { return logged(PortAccess::Kind::ReadStatus, inner_.readStatus()); }
  void sampleStatus() override {
    sampled_.push_back(accesses_.size());
    accesses_.push_back({PortAccess::Kind::ReadStatus, 0});
    inner_.sampleStatus();
  }
  void collectSamples(std::vector<std::uint8_t>& out) override {
    const std::size_t first = out.size();
    inner_.collectSamples(out);
    for (std::size_t i = 0; i < sampled_.size() && first + i < out.size(); ++i)
      accesses_[sampled_[i]].value = out[first + i];
    sampled_.clear();
  }
  void flush() override { inner_.flush(); }
  std::vector<std::string> unwiredLines(std::uint8_t block) const override { return inner_.unwiredLines(block); }

  const std::vector<PortAccess>& accesses() const { return accesses_; }

 private:
  std::uint8_t logged(PortAccess::Kind kind, std::uint8_t value) {
    accesses_.push_back({kind, value});
    return value;
  }

  platform::ParallelPort& inner_;
  std::vector<PortAccess> accesses_;
  std::vector<std::size_t> sampled_;  // places of the samples not yet collected
};

// "cs1=1", "clk1=0", ...: every change of the eight input lines in a --trace,
// in order, without its time stamps. DO is left out: a trace may show the
// simulator's DO as the chip drives it and a device's only as it was read.
inline std::vector<std::string> lineChangesOf(const std::string& vcdText) {
  const VcdDump dump = readVcd(vcdText);
  std::vector<std::tuple<std::uint64_t, std::size_t, char>> changes;
  for (std::size_t wire = 0; wire < dump.wires.size(); ++wire)
    if (!dump.wires[wire].starts_with("do"))
      for (const auto& [time, level] : dump.changes.at(dump.wires[wire])) changes.emplace_back(time, wire, level);
  std::sort(changes.begin(), changes.end());
  std::vector<std::string> lines;
  for (const auto& [time, wire, level] : changes) lines.push_back(dump.wires[wire] + "=" + level);
  return lines;
}

struct DeviceRun {
  int exitCode = -1;
  std::string report;  // the one line of a fatal stop
  std::vector<PortAccess> accesses;  // every port access the program made
  std::vector<std::string> lineChanges;  // of the --trace the program wrote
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
  run.lineChanges = lineChangesOf(area.readFile("trace.vcd"));
  run.socket1 = area.readFile("sim/socket1.bin");
  run.socket2 = area.readFile("sim/socket2.bin");
  return run;
}

// The key script in this process on the back-end, its chips starting with
// the contents of sim/ in the area.
inline DeviceRun runKeysOn(const WorkArea& area, std::string_view keys, const DeviceOpener& open) {
  platform::SteadyClock clock;
  int exitCode = -1;
  std::vector<PortAccess> accesses;
  {
    sim::Adapter adapter(instantChips(area), clock);
    std::unique_ptr<platform::ParallelPort> device = open ? open(adapter) : nullptr;
    ports::VcdTrace trace(device ? *device : adapter, area.path("trace.vcd"));
    AccessLog log(trace);
    exitCode = runInProcess(area, keys, log).exitCode;
    accesses = log.accesses();
  }
  DeviceRun run = finishRun(area, exitCode);
  run.accesses = std::move(accesses);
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
  std::vector<PortAccess> accesses;
  if (parsed.action == host::ParsedCommandLine::Action::Run) {
    const batch::PreparedBatch prepared = batch::prepareBatch(parsed.batch);
    platform::SteadyClock clock;
    SilentSpeaker speaker;
    sim::Adapter adapter(instantChips(area), clock);
    std::unique_ptr<platform::ParallelPort> device = open ? open(adapter) : nullptr;
    ports::VcdTrace trace(device ? *device : adapter, area.path("trace.vcd"));
    AccessLog log(trace);
    const platform::Host saved = platform::installedHost();
    platform::installHost({nullptr, nullptr, &speaker, &clock, &log});
    try {
      exitCode = batch::runBatch(prepared);
    } catch (const platform::ProgramExit& exit) {
      exitCode = exit.code;
      report = exit.report;
    }
    platform::installHost(saved);
    accesses = log.accesses();
  }
  DeviceRun run = finishRun(area, exitCode);
  run.report = report;
  run.accesses = std::move(accesses);
  return run;
}

inline bool sameAccesses(const std::vector<PortAccess>& a, const std::vector<PortAccess>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PortAccess& x, const PortAccess& y) {
    return x.kind == y.kind && x.value == y.value;
  });
}

inline void expectSameRun(const DeviceRun& run, const DeviceRun& expected) {
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_TRUE(sameAccesses(run.accesses, expected.accesses)) << "the port accesses differ";
  EXPECT_FALSE(run.accesses.empty());
  EXPECT_FALSE(run.lineChanges.empty());
  EXPECT_EQ(run.lineChanges, expected.lineChanges);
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
