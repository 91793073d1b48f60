// A disk that takes no more (a file size limit on the program, which fails
// the write as a full disk does): every output file of every format is
// reported in one line, the old file stays as it was, and no temporary file
// is left.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "image/save_chip.h"
#include "platform/graphics.h"
#include "support/batch_binary_runs.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;
namespace fs = std::filesystem;

namespace {

const std::string kOld = "old file";

// A small file system mounted on a directory of the area, holding only the
// given files and no free inode for another: a directory where an existing
// file can be written but no new one made. Mounting needs the superuser.
class DirectoryWithoutFreeInodes {
 public:
  DirectoryWithoutFreeInodes(const WorkArea& area, std::string_view relative, const std::vector<std::string>& files)
      : path_(area.path(relative)) {
    fs::create_directories(path_);
    const std::string options = "size=1m,nr_inodes=" + std::to_string(files.size() + 1);  // the root takes one
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) return;
    for (const std::string& file : files) area.writeFile(std::string(relative) + "/" + file, kOld);
  }
  ~DirectoryWithoutFreeInodes() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace

// No new file can take the old one's place: the old file is not rewritten in
// place, where a failure or a kill half-way would leave it cut short, but
// kept as it was, and the line says why and where to write instead.
TEST(FullDisk, WhereNoNewFileCanBeMadeTheOldFileIsKept) {
  const std::vector<std::vector<std::string>> commands{
      {"read", "--chip", "93C46", "--org", "8", "--sim-dir", "sim", "full/out.bin"},
      {"read", "--chip", "93C46", "--org", "8", "--sim-dir", "sim", "--format", "hex", "full/out.bin"},
      {"convert", "--chip", "93C46", "--org", "8", "in.bin", "full/out.bin"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front());
    WorkArea area;
    area.writeFile("in.bin", std::string(128, 'b'));
    const DirectoryWithoutFreeInodes full(area, "full", {"out.bin"});
    if (!full.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    const BinaryRun run = runBinaryRaw(area.root(), args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "prog93: " + args.front() +
                           ": cannot write full/out.bin: No space left on device making a new file in full/ to "
                           "replace it whole; the old file is kept, write to another directory\n");
    EXPECT_EQ(area.readFile("full/out.bin"), kOld);
    EXPECT_EQ(area.namesIn("full"), std::set<std::string>{"out.bin"});
  }
}

TEST(FullDisk, WhereNoNewFileCanBeMadeTheSaveScreenSaysItWasNotWritten) {
  SimSession session(simOptions(), "OLD<Enter>a");
  const DirectoryWithoutFreeInodes full(session.area(), "full", {"OLD.tvk"});
  if (!full.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  session.area().writeSetpath(session.area().path("full") + "\r\n");
  ScopedCurrentDirectory inArea(session.area().root());
  platform::fillBackground(0, 0, 639, 479);
  ScreenAtDelays screens;
  InteractiveRun interactive(session.adapter());
  saveChipToFile(interactive);
  ASSERT_FALSE(screens.snapshots().empty());
  EXPECT_TRUE(cellsShow(screens.snapshots().back().screen, 115, 165, "Soubor nebyl zapsan!", kYellow, kBlue));
  EXPECT_EQ(session.area().readFile("full/OLD.tvk"), kOld);
  EXPECT_EQ(session.area().namesIn("full"), std::set<std::string>{"OLD.tvk"});
}

TEST(FullDisk, EveryBatchOutputFormatKeepsTheOldFile) {
  struct Case {
    std::vector<std::string> args;
    const char* target;
  };
  const std::vector<std::string> onChip{"--chip",    "93C66", "--org",       "8",
                                        "--sim-dir", "sim",   "--sim-chips", "93C66,none"};
  std::vector<Case> cases;
  for (const char* file : {"out.tvk", "out.bin", "out.hex", "out.srec"}) {
    cases.push_back({with({"read", file}, onChip), file});
    cases.push_back({{"convert", "--chip", "93C66", "--org", "8", "in.bin", file}, file});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.target);
    WorkArea area;
    area.writeFile("in.bin", std::string(512, 'b'));
    area.writeFile("sim/socket1.bin", std::string(512, 'c'));  // a chip file, too, could not be made
    area.writeFile(c.target, kOld);
    // Smaller than any of the files: 512 bytes as binary, more in any other format.
    const BinaryRun run = runBinaryRaw(area.root(), c.args, {}, RunLimits{100});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "prog93: " + c.args.front() + ": cannot write " + std::string(c.target) + ": File too large\n");
    EXPECT_EQ(area.readFile(c.target), kOld);
    EXPECT_EQ(area.namesIn(), (std::set<std::string>{"data", "in.bin", c.target, "setpath.ini", "shots", "sim"}));
  }
}

TEST(FullDisk, AChipFileThatCannotBeMadeIsReportedWithItsReason) {
  WorkArea area;
  const BinaryRun run =
      runBinaryRaw(area.root(), {"erase", "--chip", "93C66", "--org", "8", "--sim-dir", "sim"}, {}, RunLimits{100});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "prog93: erase: cannot create sim/socket1.bin: File too large\n");
  EXPECT_EQ(area.namesIn("sim"), std::set<std::string>{});
}

TEST(FullDisk, AScreenshotKeepsTheOldOne) {
  WorkArea area;
  area.writeFile("final.png", kOld);
  area.writeFile("shots/menu.png", kOld);
  area.writeFile("keys.txt", "<shot menu>");
  const BinaryRun run = runBinaryRaw(
      area.root(),
      {"--headless", "--keys", "keys.txt", "--sim-dir", "sim", "--shots", "shots", "--screenshot", "final.png"}, {},
      RunLimits{1000});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "prog93: the key script ran out while the program waited for a key\n"
            "prog93: cannot write screenshot shots/menu.png\n"
            "prog93: cannot write screenshot final.png\n");
  EXPECT_EQ(area.readFile("final.png"), kOld);
  EXPECT_EQ(area.readFile("shots/menu.png"), kOld);
  EXPECT_EQ(area.namesIn("shots"), std::set<std::string>{"menu.png"});
  EXPECT_EQ(area.namesIn(), (std::set<std::string>{"data", "final.png", "keys.txt", "setpath.ini", "shots", "sim"}));
}

// The trace appears only complete; the event log, which shows each event as
// it happens, is written where it is, and a line it could not take is told.
// A batch command fails for either, and then writes no file of its own; so
// does an interactive run, as for a screenshot.
TEST(FullDisk, ATraceKeepsTheOldOneAndALogThatFillsIsTold) {
  {
    WorkArea area;
    area.writeFile("t.vcd", kOld);
    const BinaryRun run = runBinaryRaw(
        area.root(), {"read", "--chip", "93C46", "--org", "8", "--sim-dir", "sim", "--trace", "t.vcd", "out.bin"}, {},
        RunLimits{1000});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.ends_with("prog93: read: cannot write trace file t.vcd: File too large\n")) << run.err;
    EXPECT_EQ(area.readFile("t.vcd"), kOld);
    EXPECT_EQ(area.namesIn(), (std::set<std::string>{"data", "setpath.ini", "shots", "sim", "t.vcd"}))
        << "a run that fails writes no file of its own";
  }
  {
    // A write's work stands: its summary line comes before the failure's.
    WorkArea area;
    area.writeFile("image.bin", std::string(128, 'w'));
    const BinaryRun run = runBinaryRaw(area.root(),
                                       {"write", "--chip", "93C46", "--org", "8", "--settle-ms", "0", "--sim-dir",
                                        "sim", "--trace", "t.vcd", "image.bin"},
                                       {}, RunLimits{1000});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.ends_with(" s, verified\n")) << run.out;
    EXPECT_EQ(run.err, "prog93: write: cannot write trace file t.vcd: File too large\n");
    EXPECT_EQ(area.readFile("sim/socket1.bin"), std::string(128, 'w'));
  }
  WorkArea area;
  area.writeFile("t.vcd", kOld);
  area.writeFile("sim/socket1.bin", std::string(128, 'c'));
  area.writeFile("sim/socket2.bin", std::string(512, 'c'));
  std::string keys = "<Enter>";  // the console, where each unknown line beeps: a log of about 300 bytes
  for (int line = 0; line < 10; ++line) keys += "X<Enter>";
  area.writeFile("keys.txt", keys + "<Esc>");
  const BinaryRun run = runBinaryRaw(
      area.root(), {"--headless", "--keys", "keys.txt", "--sim-dir", "sim", "--trace", "t.vcd", "--log", "e.log"}, {},
      RunLimits{250});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "prog93: the key script ran out while the program waited for a key\n"
            "prog93: cannot write trace file t.vcd: File too large\n"
            "prog93: cannot write event log e.log: File too large\n");
  EXPECT_EQ(area.readFile("t.vcd"), kOld);
  EXPECT_EQ(area.namesIn(),
            (std::set<std::string>{"data", "e.log", "keys.txt", "setpath.ini", "shots", "sim", "t.vcd"}));
}
