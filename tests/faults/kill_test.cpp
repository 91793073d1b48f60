// The program killed (SIGKILL) at random moments while it writes a file: the
// file is always either the old one or the new one, whole, and the next run
// leaves no temporary file behind.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "support/program_run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string kOldContents = "0001\r\n0001\r\nOLD!";
// A run that hangs is killed after a minute rather than holding up the suite.
const RunLimits kSafetyLimit{.timeoutSeconds = 60};

struct KillCase {
  const char* what;
  std::vector<std::string> args;
  const char* target;  // relative to the work area
  int runs;
};

// The names of the temporary files in dir.
std::set<std::string> temporaryFiles(const WorkArea& area, std::string_view dir) {
  std::set<std::string> names = area.namesIn(dir);
  std::erase_if(names, [](const std::string& name) { return !name.starts_with(".prog93-"); });
  return names;
}

// A chip of random bytes in socket 1, so that the new file differs from any old one.
void fillChip(const WorkArea& area, std::size_t bytes) {
  std::mt19937 random(7);
  std::string chip(bytes, '\0');
  for (char& c : chip) c = static_cast<char>(random());
  area.writeFile("sim/socket1.bin", chip);
}

void killAtRandomMoments(const KillCase& c, std::mt19937& random) {
  SCOPED_TRACE(c.what);
  WorkArea area;
  fillChip(area, 512);
  area.writeFile("keys.txt", "<Down><Down><Enter>OLD<Enter>a");
  std::string words;
  for (int address = 0; address < 512; ++address) words += "00A5";
  area.writeFile("in.tvk", "0004\r\n0001\r\n" + words);
  area.writeFile("in.bin", std::string(512, 'b'));
  const std::string target = area.path(c.target);
  const std::string targetDir = fs::path(c.target).parent_path();

  // The new file, from a run to the end, and how long such a run takes.
  fs::remove(target);
  const auto start = std::chrono::steady_clock::now();
  const BinaryRun complete = runBinaryRaw(area.root(), c.args, {}, kSafetyLimit, kErrorOnly);
  const auto duration = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(complete.exitCode == 0 || complete.exitCode == 3) << complete.err;
  const std::string newContents = area.readFile(c.target);
  ASSERT_FALSE(newContents.empty());

  // The file is written at the end of a run: most moments fall in its second
  // half. How long a run takes varies with the machine's load, so the span
  // follows what the runs show: shorter after a run that ended before its kill.
  double micros = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
  int killedMidway = 0;
  for (int run = 0; run < c.runs; ++run) {
    area.writeFile(c.target, kOldContents);
    StartedBinary program = startBinary(area.root(), c.args, {}, kSafetyLimit, kErrorOnly);
    std::uniform_real_distribution<double> moment(micros / 2, micros * 1.1);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(moment(random))));
    ::kill(program.pid(), SIGKILL);
    const BinaryRun ending = finishBinary(program);
    const bool killed = ending.exitCode == 128 + SIGKILL;
    killedMidway += killed;
    micros *= killed ? 1.1 : 0.7;
    const std::string contents = area.readFile(c.target);
    ASSERT_TRUE(contents == kOldContents || contents == newContents)
        << "run " << run << ": " << contents.size() << " bytes";
  }
  // The moments fall within the runs (how many depends on the load).
  EXPECT_GT(killedMidway, 0);
  // A kill between linking the finished file and renaming it leaves a named
  // one; the next run removes it.
  const BinaryRun next = runBinaryRaw(area.root(), c.args, {}, kSafetyLimit, kErrorOnly);
  EXPECT_TRUE(next.exitCode == 0 || next.exitCode == 3) << next.err;
  EXPECT_EQ(area.readFile(c.target), newContents);
  EXPECT_EQ(temporaryFiles(area, targetDir), std::set<std::string>{});
  EXPECT_EQ(temporaryFiles(area, "."), std::set<std::string>{});
}

std::vector<std::string> readInto(const char* file) {
  return {"read", "--chip", "93C66", "--org", "8", "--sim-dir", "sim", "--sim-chips", "93C66,none", file};
}

}  // namespace

TEST(KilledWhileWriting, BatchReadOfEveryFormat) {
  std::mt19937 random(1993);
  for (const char* file : {"out.tvk", "out.bin", "out.hex", "out.srec"})
    killAtRandomMoments({file, readInto(file), file, 40}, random);
}

TEST(KilledWhileWriting, ConvertToEveryFormat) {
  std::mt19937 random(1994);
  const KillCase cases[] = {
      {"tvk to srec", {"convert", "in.tvk", "out.srec"}, "out.srec", 25},
      {"tvk to hex", {"convert", "in.tvk", "out.hex"}, "out.hex", 25},
      {"bin to tvk", {"convert", "--chip", "93C66", "--org", "8", "in.bin", "out.tvk"}, "out.tvk", 25},
      {"tvk to bin", {"convert", "in.tvk", "out.bin"}, "out.bin", 25},
  };
  for (const KillCase& c : cases) killAtRandomMoments(c, random);
}

TEST(KilledWhileWriting, InteractiveSave) {
  std::mt19937 random(1995);
  killAtRandomMoments({"save over OLD.tvk",
                       {"--headless", "--keys", "keys.txt", "--sim-dir", "sim", "--sim-chips", "93C66,none"},
                       "data/OLD.tvk",
                       80},
                      random);
}
