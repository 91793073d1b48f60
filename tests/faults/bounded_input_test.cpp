// Input that never ends or is huge: /dev/zero, a FIFO nobody writes, a
// 1 GiB sparse file, as setpath.ini, as a data file and as a byte file. Each
// run ends at once, in its own words, and its memory stays that of a small run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr off_t kHugeFile = off_t{1} << 30;
// Room above a small run's own peak; reading one of the huge inputs whole
// would take at least 1 GiB.
constexpr long kAllowanceKib = 64 * 1024;

enum class Input { DevZero, Fifo, Sparse };

const char* nameOf(Input input) {
  switch (input) {
    case Input::DevZero: return "/dev/zero";
    case Input::Fifo: return "a FIFO";
    case Input::Sparse: return "a 1 GiB sparse file";
  }
  return "";
}

// Puts the input under the name; a sparse file starts with head.
void place(const WorkArea& area, const std::string& name, Input input, const std::string& head = {}) {
  const std::string path = area.path(name);
  fs::remove(path);
  switch (input) {
    case Input::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Input::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Input::Sparse:
      area.writeFile(name, head);
      ASSERT_EQ(::truncate(path.c_str(), kHugeFile), 0);
      break;
  }
}

// The program in the background, killed after timeoutSeconds.
BinaryRun runInBackground(const WorkArea& area, const std::vector<std::string>& args, int timeoutSeconds) {
  return runBinaryRaw(area.root(), args, {}, RunLimits{.timeoutSeconds = timeoutSeconds}, kErrorOnly);
}

long smallRunPeakKib(const WorkArea& area) {
  return runInBackground(area, {"--headless", "--sim-dir", "sim"}, 60).peakRssKilobytes;
}

void expectBounded(const BinaryRun& ending, long smallPeak, int exitCode) {
  EXPECT_FALSE(ending.timedOut);
  EXPECT_EQ(ending.exitCode, exitCode) << ending.err;
  EXPECT_LT(ending.peakRssKilobytes, smallPeak + kAllowanceKib);
}

const Input kInputs[] = {Input::DevZero, Input::Fifo, Input::Sparse};

}  // namespace

// Anything but an ordinary file is a missing setpath.ini; of a huge one only
// the first 255 characters are read (here NULs, which name no directory).
TEST(BoundedInput, Setpath) {
  WorkArea area;
  const long smallPeak = smallRunPeakKib(area);
  for (const Input input : kInputs) {
    SCOPED_TRACE(nameOf(input));
    place(area, "setpath.ini", input);
    expectBounded(runInBackground(area, {"--headless", "--sim-dir", "sim"}, 20), smallPeak, 1);
  }
}

TEST(BoundedInput, BatchDataAndByteFiles) {
  struct Case {
    const char* file;
    const char* sparseHead;
    const char* reason;  // for the sparse file
  };
  const Case cases[] = {
      {"in.tvk", "0001\r\n0001\r\n", "in.tvk: more than 128 words, but a 93C46 with 8-bit words holds 128"},
      {"in.bin", "", "in.bin: more than 128 bytes"},
      {"in.hex", ":00000001FF\n", "in.hex: 1073741824 bytes, far more than a file of any chip takes"},
      {"in.srec", "S9030000FC\n", "in.srec: 1073741824 bytes, far more than a file of any chip takes"},
  };
  WorkArea area;
  const long smallPeak = smallRunPeakKib(area);
  for (const Case& c : cases) {
    for (const Input input : kInputs) {
      SCOPED_TRACE(std::string(c.file) + " as " + nameOf(input));
      place(area, c.file, input, c.sparseHead);
      const BinaryRun write =
          runInBackground(area, {"write", c.file, "--chip", "93C46", "--org", "8", "--sim-dir", "sim"}, 20);
      expectBounded(write, smallPeak, 2);
      const std::string reason = input == Input::Sparse ? c.reason : std::string("cannot read ") + c.file + ": not an ordinary file";
      EXPECT_EQ(write.err, "prog93: write: " + reason + "\n");
      expectBounded(runInBackground(area, {"convert", "--chip", "93C46", "--org", "8", c.file, "out.tvk"}, 20),
                    smallPeak, 2);
      EXPECT_FALSE(area.exists("out.tvk"));
    }
  }
}

// The screens read a data file only as far as its 512 words: viewed and
// programmed from, a huge one costs no more than a small one.
TEST(BoundedInput, ScreensReadADataFileOnlyAsFarAsItsWords) {
  WorkArea area;
  const long smallPeak = smallRunPeakKib(area);
  place(area, "data/HUGE.tvk", Input::Sparse, "0001\r\n0001\r\n");
  // A FIFO or a device of that name is no data file: the chooser does not list it.
  place(area, "data/FIFO.tvk", Input::Fifo);
  place(area, "data/ZERO.tvk", Input::DevZero);
  area.writeFile("keys.txt", "<Down><Enter><Enter><Enter><Esc><Down><Enter><Esc>");
  const BinaryRun ending =
      runInBackground(area, {"--headless", "--keys", "keys.txt", "--sim-dir", "sim", "--log", "events.log"}, 20);
  expectBounded(ending, smallPeak, 3);
  // Every NUL word was programmed as 0.
  EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(128, '\0'));
}
