// Input that never ends or is huge: /dev/zero, a FIFO nobody writes, a
// 1 TiB sparse file (read whole, it would take far longer than a run may),
// as setpath.ini, as a data file and as a byte file. Each run ends at once,
// in its own words, and its memory stays that of a small run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/batch_binary_runs.h"
#include "support/program_run.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr off_t kHugeFile = off_t{1} << 40;
// Room above a small run's own peak; reading one of the huge inputs whole
// would take at least 1 TiB.
constexpr long kAllowanceKib = 64 * 1024;

enum class Input { DevZero, Fifo, Sparse };

const char* nameOf(Input input) {
  switch (input) {
    case Input::DevZero: return "/dev/zero";
    case Input::Fifo: return "a FIFO";
    case Input::Sparse: return "a 1 TiB sparse file";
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
      {"in.tvk", "0001\r\n0001\r\n", "in.tvk: more than 65536 bytes, far more than a data file of any chip takes"},
      // A first line without its carriage return is not read to its end either.
      {"cut.tvk", "0001", "cut.tvk: more than 65536 bytes, far more than a data file of any chip takes"},
      {"in.bin", "", "in.bin: more than 128 bytes"},
      {"in.hex", ":00000001FF\n", "in.hex: 1099511627776 bytes, far more than a file of any chip takes"},
      {"in.srec", "S9030000FC\n", "in.srec: 1099511627776 bytes, far more than a file of any chip takes"},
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
      const std::string reason =
          input == Input::Sparse ? c.reason : std::string("cannot read ") + c.file + ": not an ordinary file";
      EXPECT_EQ(write.err, "prog93: write: " + reason + "\n");
      expectBounded(runInBackground(area, {"convert", "--chip", "93C46", "--org", "8", c.file, "out.tvk"}, 20),
                    smallPeak, 2);
      EXPECT_FALSE(area.exists("out.tvk"));
    }
  }
}

// The screens take a file longer than any data file, header line ended or
// not, for one that is not correct, as a file without a valid header: the
// message box, and nothing is read or programmed.
TEST(BoundedInput, ScreensRefuseAFileLongerThanAnyDataFile) {
  WorkArea area;
  const long smallPeak = smallRunPeakKib(area);
  const std::string chip = area.readFile("sim/socket1.bin");
  // A FIFO or a device of that name is no data file: the chooser does not list it.
  place(area, "data/FIFO.tvk", Input::Fifo);
  place(area, "data/ZERO.tvk", Input::DevZero);
  for (const char* head : {"0001\r\n0001\r\n", "0001"}) {
    SCOPED_TRACE(head);
    place(area, "data/HUGE.tvk", Input::Sparse, head);
    // Cteni souboru, the only file listed, the box's key, then Konec programu.
    area.writeFile("keys.txt", "<Down><Enter><Enter><Enter><Up><Up><Enter>");
    const BinaryRun ending =
        runInBackground(area, {"--headless", "--keys", "keys.txt", "--sim-dir", "sim", "--log", "events.log"}, 20);
    expectBounded(ending, smallPeak, 0);
    EXPECT_TRUE(mentions(area.readFile("events.log"), "sound 800\n")) << "the box's tone";
    EXPECT_EQ(area.readFile("sim/socket1.bin"), chip);
  }
}
