// The whole program on the fake CH341A against the same program on the
// simulated adapter: the screens and the console through a key script, and
// every batch subcommand, leave the same chip contents, files, screen and
// --trace. A fault mid-run stops the program as a failing port does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "batch/batch_commands.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "ports/port_backend.h"
#include "ports/sim/datasheet.h"
#include "programmer/chip_geometry.h"
#include "programmer/device_settings.h"
#include "support/fake_ch341a.h"
#include "support/port_recorder.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"
#include "support/vcd_reader.h"

namespace fs = std::filesystem;
using testsupport::FakeCh341a;

namespace {

// What the port did, without the timing of ready polls: every change of the
// input lines in order as the trace shows them, and per frame (from a rise
// of either CS) the DO values the program read, changes only. DO in the
// trace itself is left out: the simulator can show it as the chip drives
// it, a real port only as it was read.
struct PortRun {
  std::vector<std::string> lineChanges;
  std::vector<std::vector<int>> dataOutPerFrame;
  bool operator==(const PortRun&) const = default;
};

PortRun portRunOf(const std::string& vcdText, const std::vector<testsupport::PortAccess>& accesses) {
  const testsupport::VcdDump dump = testsupport::readVcd(vcdText);
  struct Change {
    std::uint64_t time;
    std::size_t wire;
    char value;
  };
  std::vector<Change> changes;
  for (std::size_t wire = 0; wire < dump.wires.size(); ++wire)
    if (!dump.wires[wire].starts_with("do"))
      for (const auto& [time, value] : dump.changes.at(dump.wires[wire])) changes.push_back({time, wire, value});
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return a.time != b.time ? a.time < b.time : a.wire < b.wire;
  });
  PortRun run;
  for (const Change& change : changes) run.lineChanges.push_back(dump.wires[change.wire] + "=" + change.value);

  constexpr std::uint8_t kBothCs = 0x11, kBothDo = 0x30;
  std::uint8_t data = 0;
  int lastDataOut = -1;
  run.dataOutPerFrame.emplace_back();
  for (const testsupport::PortAccess& access : accesses) {
    if (access.kind == testsupport::PortAccess::Kind::WriteData) {
      if (access.value & kBothCs & ~data) {
        run.dataOutPerFrame.emplace_back();
        lastDataOut = -1;
      }
      data = access.value;
    } else if (access.kind == testsupport::PortAccess::Kind::ReadStatus && (access.value & kBothDo) != lastDataOut) {
      lastDataOut = access.value & kBothDo;
      run.dataOutPerFrame.back().push_back(lastDataOut);
    }
  }
  return run;
}

// The files of a directory, by name.
std::map<std::string, std::string> filesIn(const testsupport::WorkArea& area, const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(area.path(dir)))
    files[entry.path().filename().string()] = area.readFile(dir + "/" + entry.path().filename().string());
  return files;
}

// One run of the program and what it left behind.
struct Outcome {
  int exitCode = 0;
  std::string chip;  // socket 1's bytes
  std::map<std::string, std::string> dataFiles;
  PortRun trace;
  platform::Surface screen;
  std::vector<std::string> log;
};

// The port under test: the simulated adapter with a 93C46 in socket 1 and
// socket 2 empty, or the fake CH341A with the same chip, ORG on D1 (or tied
// as the board says).
struct Rig {
  explicit Rig(bool onCh341a, FakeCh341a::Board board = {.org = 1}, std::string pins = "org1=D1",
               const std::string& simChips = "93C46,none")
      : options(testsupport::simOptions(simChips, area.simDir())) {
    options.simWriteMicros = 0;
    options.traceFile = area.path("trace.vcd");
    if (onCh341a) {
      device = std::make_unique<FakeCh341a>(sim::chipModelOfName("93C46"), area.simDir(), 0, board);
      options.port = "ch341a";
      options.pins = std::move(pins);
    }
  }
  Outcome outcome(int exitCode, const testsupport::PortRecorder& recorder, std::vector<std::string> log = {}) const {
    return {exitCode,
            area.readFile("sim/socket1.bin"),
            filesIn(area, "data"),
            portRunOf(area.readFile("trace.vcd"), recorder.accesses()),
            platform::screen(),
            std::move(log)};
  }

  testsupport::WorkArea area;
  host::HostOptions options;
  std::unique_ptr<FakeCh341a> device;
};

std::string consoleLines(std::initializer_list<const char*> lines) {
  std::string keys;
  for (const char* line : lines) keys += std::string(line) + "<Enter>";
  return keys;
}

// Every instruction in the console (READ ALL through the viewer), 16-bit
// words set in the settings dialog, the chip saved to a file and the file
// programmed back.
const std::string kEverywhere =
    "<Enter>" +
    consoleLines({"EWEN", "WRAL 5A", "WRITE 3.C4", "READ 3", "ERASE 4", "READ 4", "DEFINE 93C66", "COPY 3.7",
                  "READ ALL"}) +
    "<Esc>" + consoleLines({"COPY ALL", "ERAL", "WRITE 10.77", "EWDS", "END"}) +
    "<Down><Down><Down><Enter><Down><Down><Enter><Esc>" + "<Up><Up><Up><Enter>" +
    consoleLines({"EWEN", "WRITE 1.ABCD", "WRITE 3F.1234", "READ 1", "EWDS", "END"}) +
    "<Down><Down><Enter>T1<Enter>" + "<Down><Down><Down><Enter><Down><Down><Enter><Esc>" +
    "<Up><Up><Enter><Enter><Down><Enter>";

Outcome runScreens(Rig& rig, std::string_view keys) {
  testsupport::InProcessRun run;
  std::optional<testsupport::PortRecorder> recorder;
  {
    platform::SteadyClock clock;
    ports::PortBackend backend(rig.options, clock);
    recorder.emplace(backend.port());
    run = testsupport::runInProcess(rig.area, keys, *recorder);
  }
  return rig.outcome(run.exitCode, *recorder, run.log);
}

TEST(Ch341aWholeProgram, TheScreensAndTheConsoleDoOnTheDeviceWhatTheyDoOnTheAdapter) {
  Rig sim(false);
  const Outcome onSim = runScreens(sim, kEverywhere);
  Rig usb(true);
  const Outcome onUsb = runScreens(usb, kEverywhere);

  EXPECT_EQ(onSim.exitCode, platform::exit_code::kKeysRanOut);
  ASSERT_EQ(onSim.dataFiles.size(), 1u);
  EXPECT_NE(onSim.chip, std::string(128, '\xFF'));
  EXPECT_EQ(onUsb.exitCode, onSim.exitCode);
  EXPECT_EQ(onUsb.chip, onSim.chip);
  EXPECT_EQ(onUsb.dataFiles, onSim.dataFiles);
  EXPECT_TRUE(onUsb.trace == onSim.trace);
  EXPECT_GT(onSim.trace.lineChanges.size(), 10000u);
  EXPECT_GT(onSim.trace.dataOutPerFrame.size(), 500u);
  EXPECT_TRUE(testsupport::sameSurface(onUsb.screen, onSim.screen));
  EXPECT_EQ(onUsb.log, onSim.log);
  EXPECT_EQ(usb.device->protocolErrors(), std::vector<std::string>{});
}

// A speaker whose fixed waits take no time.
class NoWaits final : public platform::Speaker {
 public:
  void sound(int) override {}
  void noSound() override {}
  void delay(int) override {}
};

Outcome runBatch(Rig& rig, const std::vector<std::string>& args, std::string* standardOutput = nullptr) {
  int exitCode = -1;
  std::optional<testsupport::PortRecorder> recorder;
  {
    platform::SteadyClock clock;
    NoWaits speaker;
    ports::PortBackend backend(rig.options, clock);
    recorder.emplace(backend.port());
    const platform::Host saved = platform::installedHost();
    platform::installHost({nullptr, nullptr, &speaker, &clock, &*recorder});
    batch::BatchRequest request;
    const std::map<std::string, batch::Command> commands = {
        {"read", batch::Command::Read},   {"write", batch::Command::Write}, {"verify", batch::Command::Verify},
        {"erase", batch::Command::Erase}, {"blank", batch::Command::Blank}, {"copy", batch::Command::Copy},
        {"probe", batch::Command::Probe},
    };
    request.command = commands.at(args[0]);
    if (args.size() > 2) {
      request.chipType = chipTypeOfName(args[1]);
      request.org = std::stoi(args[2]);
    }
    if (request.command == batch::Command::Copy)
      request.toSocket = 2;
    else if (args.size() > 3)
      request.file = rig.area.path(args[3]);
    if (standardOutput) testing::internal::CaptureStdout();
    exitCode = batch::runBatch(batch::prepareBatch(request));
    if (standardOutput) *standardOutput = testing::internal::GetCapturedStdout();
    platform::installHost(saved);
  }
  return rig.outcome(exitCode, *recorder);
}

TEST(Ch341aWholeProgram, EveryBatchCommandDoesOnTheDeviceWhatItDoesOnTheAdapter) {
  std::string image;
  for (int n = 0; n < 128; ++n) image += static_cast<char>(n * 37 + 11);
  const std::vector<std::vector<std::string>> commands = {
      {"blank", "93C46", "8"},          {"write", "93C46", "8", "data/in.bin"}, {"verify", "93C46", "8", "data/in.bin"},
      {"read", "93C46", "8", "data/out.bin"}, {"blank", "93C46", "8"},        {"erase", "93C46", "8"},
      {"blank", "93C46", "8"},          {"probe"},                              {"copy", "93C46", "8"},
  };
  // The board ties ORG low, as a CH341A's 25xx socket adapter does: the
  // simulated chip to match has no ORG pin and 8-bit words only.
  Rig sim(false, {}, "", "93C46-x8,none");
  Rig usb(true, {}, "");
  for (Rig* rig : {&sim, &usb}) rig->area.writeFile("data/in.bin", image);
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const Outcome onSim = runBatch(sim, command);
    const Outcome onUsb = runBatch(usb, command);
    EXPECT_EQ(onUsb.exitCode, onSim.exitCode);
    EXPECT_EQ(onUsb.chip, onSim.chip);
    EXPECT_EQ(onUsb.dataFiles, onSim.dataFiles);
    EXPECT_TRUE(onUsb.trace == onSim.trace);
  }
  EXPECT_EQ(usb.area.readFile("data/out.bin"), image);
  EXPECT_EQ(usb.device->protocolErrors(), std::vector<std::string>{});
}

TEST(Ch341aWholeProgram, TheBatchSummarySaysWhatTheWiringLeavesOut) {
  Rig usb(true, {}, "");
  std::string out;
  EXPECT_EQ(runBatch(usb, {"blank", "93C46", "8"}, &out).exitCode, 0);
  EXPECT_NE(out.find(", blank (ORG not wired: the board fixes it)\n"), std::string::npos) << out;
  Rig wired(true);
  EXPECT_EQ(runBatch(wired, {"blank", "93C46", "8"}, &out).exitCode, 0);
  EXPECT_EQ(out.find("not wired"), std::string::npos) << out;
}

TEST(Ch341aWholeProgram, ADeviceUnpluggedMidRunIsTheFatalStop) {
  {
    // The screens: in the middle of the viewer's whole-chip read.
    Rig screens(true);
    screens.device->faultAfter(40, FakeCh341a::Fault::Unplugged);
    EXPECT_EQ(runScreens(screens, "<Enter>READ ALL<Enter>").exitCode, platform::exit_code::kFatal);
  }

  // A batch command: the failure reaches the batch path as the program's exit.
  Rig batchRun(true, {}, "");
  batchRun.device->faultAfter(40, FakeCh341a::Fault::Unplugged);
  try {
    runBatch(batchRun, {"read", "93C46", "8", "data/out.bin"});
    ADD_FAILURE() << "no fatal stop";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.code, platform::exit_code::kFatal);
    EXPECT_EQ(exit.report, "CH341A 1 (USB bus 3, device 11) stopped answering: it was unplugged");
  }
  platform::installHost({});
  EXPECT_FALSE(batchRun.area.exists("data/out.bin"));
  EXPECT_FALSE(batchRun.device->claimed());
}

TEST(Ch341aWholeProgram, NoDeviceIsOneLineAndCodeTwoBeforeTheScreenOpens) {
  // The built program, without the fake: this machine has no CH341A, or no USB at all.
  testsupport::WorkArea area;
  const auto run = testsupport::runBinaryRaw(
      area.root(), {"--headless", "--port", "ch341a", "--screenshot", area.path("end.png"), "--log", area.path("log")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("CH341A 1"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(area.exists("end.png"));
  EXPECT_EQ(area.readFile("log"), "exit 2\n");
  const auto batchRun = testsupport::runBinaryRaw(area.root(), {"blank", "--chip", "93C46", "--org", "8", "--port", "ch341a"});
  EXPECT_EQ(batchRun.exitCode, 2);
  EXPECT_NE(batchRun.err.find("CH341A 1"), std::string::npos) << batchRun.err;
  EXPECT_EQ(batchRun.out, "");
}

}  // namespace
