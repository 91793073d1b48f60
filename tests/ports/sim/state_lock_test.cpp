// One program at a time on a simulated adapter: a second one is refused in
// one line naming the adapter's directory, before it touches a chip.
#include "ports/sim/state_lock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ports/sim/chip_store.h"
#include "support/program_run.h"

using namespace testsupport;

namespace {

const std::vector<std::string> kRead{"read", "--chip", "93C46", "--org", "8", "--sim-dir", "sim", "out.bin"};

}  // namespace

TEST(SimLock, ASecondProgramIsRefusedWhileTheFirstHoldsTheAdapter) {
  WorkArea area;
  area.writeFile("sim/socket1.bin", std::string(128, '\x11'));
  const std::string inUse =
      "the simulated adapter in sim is in use by another program (process " + std::to_string(::getpid()) + ")\n";
  {
    const sim::StateLock held(area.simDir());
    const BinaryRun batch = runBinaryRaw(area.root(), kRead);
    EXPECT_EQ(batch.exitCode, 2);
    EXPECT_EQ(batch.err, "prog93: read: " + inUse);
    EXPECT_FALSE(area.exists("out.bin"));
    const BinaryRun screens = runBinaryRaw(area.root(), {"--headless", "--sim-dir", "sim", "--log", "events.log"});
    EXPECT_EQ(screens.exitCode, 2);
    EXPECT_EQ(screens.err, "prog93: " + inUse);
    EXPECT_EQ(area.readFile("events.log"), "exit 2\n");
    EXPECT_THROW(sim::StateLock again(area.simDir()), sim::SetupError);
  }
  const BinaryRun released = runBinaryRaw(area.root(), kRead);
  EXPECT_EQ(released.exitCode, 0) << released.err;
  EXPECT_EQ(area.readFile("out.bin"), std::string(128, '\x11'));
}

// While one program writes, a second is refused, even after every name in
// the adapter's directory that is not a chip file was removed (nothing the
// user can delete unlocks the chips), and one that runs after it sees the
// first one's chip whole.
TEST(SimLock, TwoProgramsOnOneAdapter) {
  WorkArea area;
  // 64 words of 20 ms each: more than a second of real time.
  area.writeFile("in.bin", std::string(128, '\x22'));
  StartedBinary first = startBinary(
      area.root(), {"write", "in.bin", "--chip", "93C46", "--org", "16", "--sim-dir", "sim", "--sim-write-us", "20000"},
      {}, RunLimits{.timeoutSeconds = 60}, kErrorOnly);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sim::stateLockHolder(area.simDir()) != first.pid() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (const std::string& name : area.namesIn("sim"))
    if (!name.starts_with("socket")) std::filesystem::remove_all(area.path("sim/" + name));
  const BinaryRun second = runBinaryRaw(
      area.root(),
      {"write", "--chip", "93C46", "--org", "16", "--sim-dir", "sim", "--sim-write-us", "0", "--format", "BIN", "-"},
      std::string(128, '\x33'));
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(second.err, "prog93: write: the simulated adapter in sim is in use by another program (process " +
                            std::to_string(first.pid()) + ")\n");
  const BinaryRun ending = finishBinary(first);
  EXPECT_EQ(ending.exitCode, 0) << ending.err;
  EXPECT_EQ(runBinaryRaw(area.root(), kRead).exitCode, 0);
  EXPECT_EQ(area.readFile("out.bin"), std::string(128, '\x22'));
}
