// The start-up check of setpath.ini, run as the real program, and loadWorkDir.
#include "datafile/work_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "support/program_run.h"
#include "support/vcd_reader.h"

using namespace testsupport;

namespace {

const std::vector<std::string> kFailureTone = {"sound 900", "delay 500", "nosound", "exit 1"};

// What stands under the name setpath.ini.
enum class Setpath { Missing, File, Directory };

struct StartCase {
  const char* what;
  Setpath kind;
  std::string setpath;  // the file's bytes; "@" stands for the work area's data directory
  const char* message;  // nullptr: the program starts
};

std::string expand(const std::string& text, const WorkArea& area) {
  std::string out;
  for (char c : text) out += c == '@' ? area.dataDir() : std::string(1, c);
  return out;
}

}  // namespace

TEST(WorkDirCheck, StartsOnlyWithAUsableDirectory) {
  const StartCase cases[] = {
      {"no setpath.ini", Setpath::Missing, "", "Chybi soubor setpath.ini!"},
      {"trailing slash", Setpath::File, "@/\r\n", "Na konci zadane cesty v souboru \"setpath.ini\" nesmi byt lomitko!"},
      {"missing directory", Setpath::File, "@/nowhere\r\n", "Je spatne zadana cesta v souboru \"setpath.ini\"!"},
      {"a file, not a directory", Setpath::File, "@/../setpath.ini\r\n",
       "Je spatne zadana cesta v souboru \"setpath.ini\"!"},
      {"bad first line, good second", Setpath::File, "@/nowhere\r\n@\r\n",
       "Je spatne zadana cesta v souboru \"setpath.ini\"!"},
      {"setpath.ini a directory", Setpath::Directory, "", "Chybi soubor setpath.ini!"},
      {"NUL after a good directory", Setpath::File, std::string("@\0/nowhere\r\n", 12),
       "Je spatne zadana cesta v souboru \"setpath.ini\"!"},
      {"existing directory", Setpath::File, "@\r\n", nullptr},
      {"second line ignored", Setpath::File, "@\r\n/nowhere/\r\n", nullptr},
      {"LF line end", Setpath::File, "@\nrest", nullptr},
      {"CR line end", Setpath::File, "@\rrest", nullptr},
      {"no line end", Setpath::File, "@", nullptr},
      {"relative path", Setpath::File, "data\r\n", nullptr},
      {"empty line", Setpath::File, "\r\n", nullptr},
      {"empty file", Setpath::File, "", nullptr},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea area;
    std::filesystem::remove(area.path("setpath.ini"));
    if (c.kind == Setpath::File) area.writeSetpath(expand(c.setpath, area));
    if (c.kind == Setpath::Directory) std::filesystem::create_directory(area.path("setpath.ini"));
    const BinaryRun run = runBinary(area, "", {"--trace", area.path("trace.vcd")});
    const VcdDump trace = readVcd(area.readFile("trace.vcd"));
    if (c.message) {
      for (const auto& [wire, changes] : trace.changes)  // the port was never written
        EXPECT_EQ(changes.size(), 1u) << wire;
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, c.message + std::string("\n"));  // a whole line: the shell's prompt comes below it
      EXPECT_EQ(run.log, kFailureTone);
      EXPECT_FALSE(run.hasScreen);  // graphics never opened
    } else {
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.hasScreen);
    }
  }
}

class LoadWorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(area_.root());
  }
  void TearDown() override { std::filesystem::current_path(here_); }
  WorkArea area_;
  std::filesystem::path here_;
};

TEST_F(LoadWorkDir, AppendsOneSlashWithin255Characters) {
  area_.writeSetpath(area_.dataDir() + "\r\nsecond\r\n");
  EXPECT_EQ(loadWorkDir(), area_.dataDir() + "/");

  area_.writeSetpath("\r\n");
  EXPECT_EQ(loadWorkDir(), "/");  // an empty line is the root directory

  const std::string line255 = "/" + std::string(254, 'd');
  area_.writeSetpath(line255 + "\r\n");
  EXPECT_EQ(loadWorkDir(), line255);  // the slash does not fit

  area_.writeSetpath(std::string(300, 'x'));
  EXPECT_EQ(loadWorkDir(), std::string(255, 'x'));
}

TEST_F(LoadWorkDir, A255CharacterDirectoryIsAccepted) {
  // A path of exactly 255 characters naming a real directory.
  std::string path = "./";
  while (path.size() < 255) path += std::string(std::min<std::size_t>(60, 255 - path.size() - 1), 'n') + "/";
  path.pop_back();
  path.resize(255, 'n');
  std::filesystem::create_directories(path);
  area_.writeSetpath(path + "\r\n");
  EXPECT_NO_THROW(checkWorkDir());
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(area_.root()));
  EXPECT_EQ(loadWorkDir(), path);
}

TEST_F(LoadWorkDir, CheckLeavesTheCurrentDirectoryAsFound) {
  area_.writeSetpath("data\r\n");
  checkWorkDir();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(area_.root()));
}

TEST_F(LoadWorkDir, UnreadableSetpathAfterStartIsTheFatalStop) {
  std::filesystem::remove(area_.path("setpath.ini"));
  try {
    loadWorkDir();
    FAIL() << "no fatal stop";
  } catch (const platform::Error& error) {
    EXPECT_EQ(error.exitCode(), 2);
    EXPECT_NE(std::string(error.what()).find("setpath.ini"), std::string::npos);
  }
}
