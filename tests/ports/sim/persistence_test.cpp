// The simulated chips keep their contents in socket1.bin and socket2.bin.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ports/sim/state_lock.h"
#include "programmer/instructions.h"
#include "support/batch_binary_runs.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

namespace {

using testsupport::simOptions;
using testsupport::SimSession;
using testsupport::WorkArea;

TEST(SimPersistence, EveryProgrammingCycleReachesTheFileAtOnce) {
  WorkArea area;
  {
    SimSession run(simOptions("93C46,93C66", area.simDir()));
    Microwire& bus = run.adapter();
    ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words16};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 3, 0xABCD, 0);
    const std::string bytes = area.readFile("sim/socket2.bin");
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(6, 2), "\xAB\xCD");  // word 3, high half first
    EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(128, '\xFF'));
  }
  SimSession nextRun(simOptions("93C46,93C66", area.simDir()));
  Microwire& bus = nextRun.adapter();
  ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words8};
  EXPECT_EQ(issueRead(bus, chip, 6, 0), 0xAB);
  EXPECT_EQ(issueRead(bus, chip, 7, 0), 0xCD);
  chip.mode = Organisation::Words16;
  issueWrite(bus, chip, 3, 0, 0);  // write-disabled again at the start of a run
  EXPECT_EQ(issueRead(bus, chip, 3, 0), 0xABCD);
}

TEST(SimPersistence, WrongSizedStateFileIsRefusedAndLeftAlone) {
  WorkArea area;
  const std::string tooShort(100, '\x5A');
  area.writeFile("sim/socket2.bin", tooShort);
  const testsupport::BinaryRun run = testsupport::runBinaryRaw(
      area.root(), {"--headless", "--sim-dir", area.simDir(), "--screenshot", area.path("end.png")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("socket2.bin"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(area.exists("end.png"));  // stopped before graphics opened
  EXPECT_EQ(area.readFile("sim/socket2.bin"), tooShort);
}

// A chip of another size than the one in the directory: the refusal names
// the way out, --sim-fresh, which starts only that socket as an erased chip
// of the new type; never while another program holds the adapter.
TEST(SimPersistence, AChipOfAnotherSizeStartsAfreshOnlyWhenAsked) {
  WorkArea area;
  const std::string small(128, '\x5A');
  const std::string other(512, '\x66');
  area.writeFile("sim/socket1.bin", small);
  area.writeFile("sim/socket2.bin", other);
  const std::vector<std::string> read{"read",      "--chip", "93C56",       "--org",       "8",
                                      "--sim-dir", "sim",    "--sim-chips", "93C56,93C66", "out.bin"};
  const testsupport::BinaryRun refused = testsupport::runBinaryRaw(area.root(), read);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "prog93: read: sim/socket1.bin is not a chip image of 256 bytes; it was left as it is: --sim-fresh 1 "
            "starts socket 1 afresh (erased), or give another --sim-dir\n");
  EXPECT_EQ(area.readFile("sim/socket1.bin"), small);
  {
    const sim::StateLock held(area.simDir());
    const testsupport::BinaryRun inUse =
        testsupport::runBinaryRaw(area.root(), testsupport::with(read, {"--sim-fresh", "1"}));
    EXPECT_EQ(inUse.exitCode, 2);
    EXPECT_EQ(area.readFile("sim/socket1.bin"), small);
  }
  const testsupport::BinaryRun fresh =
      testsupport::runBinaryRaw(area.root(), testsupport::with(read, {"--sim-fresh", "1"}));
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(area.readFile("out.bin"), std::string(256, '\xFF'));
  EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(256, '\xFF'));
  EXPECT_EQ(area.readFile("sim/socket2.bin"), other);
}

}  // namespace

TEST(SimPersistence, AWordWrittenInOneRunIsReadInTheNext) {
  testsupport::WorkArea area;
  const auto first = testsupport::runBinary(area, "<Enter>EWEN<Enter>WRITE 5.AB<Enter>END<Enter><Up><Enter>");
  ASSERT_EQ(first.exitCode, 0);
  // The chips start write-disabled again: a WRITE without EWEN does not take.
  const auto second = testsupport::runBinary(area, "<Enter>WRITE 5.CD<Enter>READ 5<Enter><shot read>");
  EXPECT_TRUE(
      testsupport::textAt(second.shot("read"), 168, 125, " - na adrese 5 je cislo AB", platform::colour::kLightRed));
}

// A chip file with holes (made by truncate, or copied sparse) on a disk that
// is full: its blocks are reserved before the chip is used, so the full disk
// is one line and exit 2, not SIGBUS at the first write to the map.
TEST(SimPersistence, ASparseChipFileOnAFullDiskIsToldInOneLine) {
  WorkArea area;
  const std::string sim = area.simDir();
  // A tiny file system of its own, filled up; mounting needs the superuser.
  if (::mount("tmpfs", sim.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here (needs the superuser): " << std::strerror(errno);
  const int sparse = ::open((sim + "/socket1.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_EQ(::ftruncate(sparse, 128), 0);
  ::close(sparse);
  const int filler = ::open((sim + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::string block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);
  const testsupport::BinaryRun run = testsupport::runBinaryRaw(
      area.root(), {"erase", "--chip", "93C46", "--org", "8", "--sim-dir", "sim", "--sim-chips", "93C46,none"});
  const std::string socketFile = area.readFile("sim/socket1.bin");
  ::umount2(sim.c_str(), MNT_DETACH);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "prog93: erase: cannot reserve the disk space of sim/socket1.bin: No space left on device\n");
  EXPECT_EQ(socketFile, std::string(128, '\0'));
}
