#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/program_run.h"

using testsupport::WorkArea;

namespace {

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

TEST(ReplacingFile, TakesTheTargetsPlaceOnlyOnCommit) {
  WorkArea area;
  area.writeFile("data/T.tvk", "old");
  {
    platform::ReplacingFile file;
    ASSERT_TRUE(file.create(area.path("data/T.tvk")));
    file.write("new ");
    file.write("text");
    EXPECT_EQ(area.readFile("data/T.tvk"), "old");
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(area.readFile("data/T.tvk"), "new text");
  {
    platform::ReplacingFile abandoned;
    ASSERT_TRUE(abandoned.create(area.path("data/T.tvk")));
    abandoned.write("lost");
  }
  EXPECT_EQ(area.readFile("data/T.tvk"), "new text");
  EXPECT_EQ(namesIn(area.dataDir()), std::set<std::string>{"T.tvk"});
}

TEST(ReplacingFile, FailuresLeaveNothingBehind) {
  WorkArea area;
  platform::ReplacingFile file;
  EXPECT_FALSE(file.create(area.path("data/missing/T.tvk")));
  EXPECT_FALSE(file.create(area.path("data/T") + std::string(1, '\0') + ".tvk"));
  EXPECT_FALSE(file.commit());

  std::filesystem::create_directory(area.path("data/D.tvk"));
  ASSERT_TRUE(file.create(area.path("data/D.tvk")));
  file.write("text");
  EXPECT_FALSE(file.commit());
  EXPECT_TRUE(std::filesystem::is_directory(area.path("data/D.tvk")));
  EXPECT_EQ(namesIn(area.dataDir()), std::set<std::string>{"D.tvk"});
}
