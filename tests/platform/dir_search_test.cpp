#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DirectorySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dirsearchXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void touch(const std::string& name) const { std::ofstream(dir_ / name) << "x"; }

  std::vector<std::string> search(std::string_view extension = ".tvk") const {
    std::vector<std::string> names;
    for (platform::DirectorySearch found(dir_.string() + "/", extension); found.found(); found.next())
      names.push_back(found.name());
    return names;
  }

  fs::path dir_;
};

TEST_F(DirectorySearchTest, ListsMatchingOrdinaryFilesInAnyCaseSortedBytewise) {
  for (const char* name : {"beta.tvk", "ALPHA.TVK", "Gamma.Tvk", "longer_than_eight.tvk",
                           "\xc3\xa9"
                           "clair.tvk",
                           "notes.txt", "tvk", "a.tvk.bak", ".hidden.tvk", ".tvk"})
    touch(name);
  fs::create_directory(dir_ / "folder.tvk");
  fs::create_symlink(dir_ / "beta.tvk", dir_ / "link.tvk");
  fs::create_symlink(dir_ / "folder.tvk", dir_ / "dirlink.tvk");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.tvk").c_str(), 0600), 0);

  EXPECT_EQ(search(),
            (std::vector<std::string>{"ALPHA.TVK", "Gamma.Tvk", "beta.tvk", "link.tvk", "longer_than_eight.tvk",
                                      "\xc3\xa9"
                                      "clair.tvk"}));
}

TEST_F(DirectorySearchTest, EmptyOrMissingDirectoryGivesNoMatch) {
  EXPECT_TRUE(search().empty());
  touch("a.tvk");
  // A NUL would cut the name short to this directory.
  EXPECT_FALSE(platform::DirectorySearch(dir_.string() + std::string("\0/elsewhere/", 12), ".tvk").found());
  fs::remove_all(dir_);
  EXPECT_TRUE(search().empty());
}

}  // namespace
