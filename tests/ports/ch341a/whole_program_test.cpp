// The whole program on the fake CH341A against the same program on the
// simulated adapter with socket 2 empty, as the CH341A has one socket: the
// screens and the console through a key script, and every batch subcommand,
// leave the same chip contents, files, screen and --trace.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_commands.h"
#include "platform/program_exit.h"
#include "ports/ch341a/ch341a_port.h"
#include "ports/sim/adapter.h"
#include "support/device_runs.h"
#include "support/fake_ch341a.h"
#include "support/program_run.h"
#include "support/vcd_reader.h"

namespace {

using ports::Ch341aPort;
using testsupport::DeviceRun;
using testsupport::FakeCh341a;
using testsupport::kSocketOneOnly;

enum class Replies { Buffered, HeldOff };

// The back-end on a fake CH341A whose board carries socket 1 on the default
// pins with pins (a --pins text) applied; HeldOff: the device takes no
// packet while a reply is unread.
testsupport::DeviceOpener onFakeCh341a(std::unique_ptr<FakeCh341a>& fake, const std::string& pins = "",
                                       Replies replies = Replies::Buffered) {
  const ports::Wiring wiring = ports::applyPins(Ch341aPort::defaultWiring(), pins, Ch341aPort::pinSet());
  return [&fake, wiring, replies](sim::Adapter& adapter) -> std::unique_ptr<platform::ParallelPort> {
    fake.reset();
    fake = std::make_unique<FakeCh341a>(adapter, wiring);
    if (replies == Replies::HeldOff) fake->holdOffWhileAReplyIsUnread();
    return std::make_unique<Ch341aPort>(1, wiring);
  };
}

// What the fake saw of the run: every byte allowed, every timing limit kept,
// and every line an input at the end.
void expectCleanRun(const FakeCh341a& fake) {
  EXPECT_EQ(fake.protocolErrors(), std::vector<std::string>{});
  EXPECT_EQ(fake.chipTimingViolations(), std::vector<std::string>{});
  EXPECT_EQ(fake.outputPins(), 0);
}

// The board ties ORG low, as a CH341A's 25xx socket adapter does: the
// simulated chip to match has no ORG pin and 8-bit words only.
constexpr std::string_view kOrgTiedLow = "93C46-x8,none";

std::string consoleLines(std::initializer_list<const char*> lines) {
  std::string keys;
  for (const char* line : lines) keys += std::string(line) + "<Enter>";
  return keys;
}

// Every instruction in the console (READ ALL through the viewer), 16-bit
// words set in the settings dialog, the chip saved to a file and the file
// programmed back.
const std::string kEverywhere = "<Enter>" +
                                consoleLines({"EWEN", "WRAL 5A", "WRITE 3.C4", "READ 3", "ERASE 4", "READ 4",
                                              "DEFINE 93C66", "COPY 3.7", "READ ALL"}) +
                                "<Esc>" + consoleLines({"COPY ALL", "ERAL", "WRITE 10.77", "EWDS", "END"}) +
                                "<Down><Down><Down><Enter><Down><Down><Enter><Esc>" + "<Up><Up><Up><Enter>" +
                                consoleLines({"EWEN", "WRITE 1.ABCD", "WRITE 3F.1234", "READ 1", "EWDS", "END"}) +
                                "<Down><Down><Enter>T1<Enter>" + "<Down><Down><Down><Enter><Down><Down><Enter><Esc>" +
                                "<Up><Up><Enter><Enter><Down><Enter>";

TEST(Ch341aWholeProgram, TheScreensAndTheConsoleDoOnTheDeviceWhatTheyDoOnTheAdapter) {
  testsupport::WorkArea onSim, onDevice;
  const DeviceRun expected = testsupport::runKeysOn(onSim, kEverywhere, {}, kSocketOneOnly);
  std::unique_ptr<FakeCh341a> fake;
  const DeviceRun run = testsupport::runKeysOn(onDevice, kEverywhere, onFakeCh341a(fake, "org1=D1"), kSocketOneOnly);

  EXPECT_EQ(expected.exitCode, platform::exit_code::kKeysRanOut);
  ASSERT_EQ(expected.dataFiles.size(), 1u);
  EXPECT_NE(expected.socket1, std::string(128, '\xFF'));
  testsupport::expectSameRun(run, expected);
  EXPECT_TRUE(run.screen == expected.screen);
  EXPECT_GT(expected.inputLines.size(), 10000u);
  const testsupport::VcdDump simTrace = testsupport::readVcd(onSim.readFile("trace.vcd"));
  EXPECT_GT(testsupport::microwireFrames(simTrace, 1).size() + testsupport::microwireFrames(simTrace, 2).size(), 500u);
  expectCleanRun(*fake);
}

// Each subcommand on socket 1 with the exit code it ends with, one after the
// other on the same chip; copy finds no chip in socket 2.
TEST(Ch341aWholeProgram, EveryBatchCommandDoesOnTheDeviceWhatItDoesOnTheAdapter) {
  std::string image;
  for (int n = 0; n < 128; ++n) image += static_cast<char>(n * 37 + 11);
  testsupport::WorkArea onSim, onDevice;
  for (const testsupport::WorkArea* area : {&onSim, &onDevice}) area->writeFile("data/in.bin", image);
  const std::vector<std::string> chip = {"--chip", "93C46", "--org", "8", "--socket", "1"};
  const struct {
    std::vector<std::string> args;  // before the chip options
    const char* file;               // in data/, after them; nullptr: none
    int exitCode;
  } commands[] = {
      {{"blank"}, nullptr, platform::exit_code::kOk},
      {{"write"}, "in.bin", platform::exit_code::kOk},
      {{"verify"}, "in.bin", platform::exit_code::kOk},
      {{"read"}, "out.bin", platform::exit_code::kOk},
      {{"blank"}, nullptr, batch::kCheckFailed},
      {{"erase"}, nullptr, platform::exit_code::kOk},
      {{"blank"}, nullptr, platform::exit_code::kOk},
      {{"probe", "--socket", "1"}, nullptr, platform::exit_code::kOk},
      {{"copy", "--from", "1", "--to", "2", "--chip", "93C46", "--org", "8"}, nullptr, batch::kNoChip},
  };
  std::unique_ptr<FakeCh341a> fake;
  for (const auto& command : commands) {
    SCOPED_TRACE(command.args[0]);
    auto argsIn = [&](const testsupport::WorkArea& area) {
      std::vector<std::string> args = command.args;
      if (args[0] != "probe" && args[0] != "copy") args.insert(args.end(), chip.begin(), chip.end());
      if (command.file) args.push_back(area.path(std::string("data/") + command.file));
      return args;
    };
    const DeviceRun expected = testsupport::runBatchOn(onSim, argsIn(onSim), {}, kOrgTiedLow);
    const DeviceRun run = testsupport::runBatchOn(onDevice, argsIn(onDevice), onFakeCh341a(fake), kOrgTiedLow);
    EXPECT_EQ(expected.exitCode, command.exitCode);
    testsupport::expectSameRun(run, expected);
    expectCleanRun(*fake);
  }
  EXPECT_EQ(onDevice.readFile("data/out.bin"), image);
}

// A chip programmed and read back whole in both organisations on a device
// that takes no packet while a reply is unread (every other run here has the
// device keep its replies until asked): a word's reads take two or three
// packets, whose replies the IN transfers waiting ahead take at once. The
// 93C56 sends the 93C66's frames with half its words.
TEST(Ch341aWholeProgram, AWholeChipIsProgrammedAndReadBackOnADeviceThatHoldsOffWhileAReplyIsUnread) {
  std::string image;
  for (int n = 0; n < 256; ++n) image += static_cast<char>(n * 53 + 7);
  constexpr std::string_view kOneChip = "93C56,none";
  for (const char* org : {"8", "16"}) {
    SCOPED_TRACE(std::string("x") + org);
    testsupport::WorkArea onSim, onDevice;
    std::unique_ptr<FakeCh341a> fake;
    for (const std::string command : {"write", "read"}) {
      SCOPED_TRACE(command);
      auto argsIn = [&](const testsupport::WorkArea& area) {
        area.writeFile("data/in.bin", image);
        return std::vector<std::string>{
            command, "--chip",   "93C56", "--org",
            org,     "--socket", "1",     area.path(command == "write" ? "data/in.bin" : "data/out.bin")};
      };
      const DeviceRun expected = testsupport::runBatchOn(onSim, argsIn(onSim), {}, kOneChip);
      const DeviceRun run = testsupport::runBatchOn(onDevice, argsIn(onDevice),
                                                    onFakeCh341a(fake, "org1=D1", Replies::HeldOff), kOneChip);
      EXPECT_EQ(run.exitCode, platform::exit_code::kOk) << run.report;
      testsupport::expectSameRun(run, expected);
      expectCleanRun(*fake);
    }
    EXPECT_EQ(onDevice.readFile("data/out.bin"), image);
  }
}

TEST(Ch341aWholeProgram, TheBatchSummarySaysWhatTheWiringLeavesOut) {
  const std::vector<std::string> blank = {"blank", "--chip", "93C46", "--org", "8", "--socket", "1"};
  std::unique_ptr<FakeCh341a> fake;
  const struct {
    std::string_view chips;
    const char* pins;
    bool orgWired;
  } boards[] = {{kOrgTiedLow, "", false}, {kSocketOneOnly, "org1=D1", true}};
  for (const auto& board : boards) {
    SCOPED_TRACE(board.pins);
    testsupport::WorkArea area;
    testing::internal::CaptureStdout();
    const int exitCode = testsupport::runBatchOn(area, blank, onFakeCh341a(fake, board.pins), board.chips).exitCode;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 0);
    if (board.orgWired)
      EXPECT_EQ(out.find("not wired"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(", blank (ORG not wired: the board fixes it)\n"), std::string::npos) << out;
  }
}

}  // namespace

// An empty socket on the CH341A is most often a 93Cxx in its 25xx or 24xx
// socket or on a straight clip: the refusal says to check the seating and
// the wiring before it offers --force. The simulated adapter's does not.
TEST(Ch341aWholeProgram, AnEmptySocketPointsAtTheSeatingAndTheWiringFirst) {
  const std::string advice =
      "socket 1: no chip answers; check the chip's seating and the wiring: a 93Cxx goes only on the wiring of the "
      "README's table for this adapter (--pins), never into a 25xx or 24xx socket or on a straight clip";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"blank", "--chip", "93C46", "--org", "8"}, "prog93: blank: " + advice + " (--force skips this check)\n"},
      {{"read", "--chip", "auto", "--org", "8", "out.bin"}, "prog93: read: " + advice + "\n"},
      {{"probe", "--socket", "1"}, "prog93: probe: " + advice + "\n"},
  };
  std::unique_ptr<FakeCh341a> fake;
  for (const auto& c : cases) {
    for (const bool onDevice : {true, false}) {
      SCOPED_TRACE(c.args.front() + (onDevice ? " on the CH341A" : " on the simulated adapter"));
      testsupport::WorkArea area;
      std::vector<std::string> args = c.args;
      if (onDevice) args.insert(args.end(), {"--port", "ch341a"});
      testing::internal::CaptureStderr();
      const int exitCode =
          testsupport::runBatchOn(area, args, onDevice ? onFakeCh341a(fake) : testsupport::DeviceOpener{}, "none,none")
              .exitCode;
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(exitCode, 5);
      if (onDevice)
        EXPECT_EQ(err, c.err);
      else
        EXPECT_EQ(err.find("seating"), std::string::npos) << err;
    }
  }
}
