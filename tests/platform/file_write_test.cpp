#include "platform/file_write.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

using testsupport::WorkArea;
namespace fs = std::filesystem;

namespace {

// The names a listing of the directory shows: not the hidden temporary file
// that a file system without unnamed files needs while a file is written.
std::set<std::string> listedNamesIn(const WorkArea& area, std::string_view dir) {
  std::set<std::string> names = area.namesIn(dir);
  std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
  return names;
}

bool replace(const std::string& path, std::string_view text) {
  platform::ReplacingFile file;
  if (!file.create(path)) return false;
  file.write(text);
  return file.commit();
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Runs check in a child process as an ordinary user (nobody, when the tests
// run as root), where permissions hold as they do for users; true when it
// passed.
bool asOrdinaryUser(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs program (a copy of the built one where nobody may run it) in dir as
// nobody; its exit code and standard error.
std::pair<int, std::string> asNobody(const std::string& program, const std::string& dir,
                                     const std::vector<std::string>& args) {
  const int errors = ::memfd_create("standard-error", MFD_CLOEXEC);
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0 ||
        ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::chdir(dir.c_str()) != 0)
      ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string text(4096, '\0');
  const ssize_t got = ::pread(errors, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  ::close(errors);
  ::close(nothing);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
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
    EXPECT_EQ(listedNamesIn(area, "data"), std::set<std::string>{"T.tvk"});
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(area.readFile("data/T.tvk"), "new text");
  {
    platform::ReplacingFile abandoned;
    ASSERT_TRUE(abandoned.create(area.path("data/T.tvk")));
    abandoned.write("lost");
  }
  EXPECT_EQ(area.readFile("data/T.tvk"), "new text");
  EXPECT_TRUE(replace(area.path("data/N.tvk"), "fresh"));
  EXPECT_EQ(area.readFile("data/N.tvk"), "fresh");
  EXPECT_EQ(area.namesIn("data"), (std::set<std::string>{"N.tvk", "T.tvk"}));
}

TEST(ReplacingFile, FailuresLeaveNothingBehind) {
  WorkArea area;
  platform::ReplacingFile file;
  EXPECT_FALSE(file.create(area.path("data/missing/T.tvk")));
  EXPECT_FALSE(file.create(area.path("data/T") + std::string(1, '\0') + ".tvk"));
  EXPECT_FALSE(file.commit());
  fs::create_directory(area.path("data/D.tvk"));
  EXPECT_FALSE(file.create(area.path("data/D.tvk")));
  EXPECT_FALSE(file.reason().empty());
  EXPECT_TRUE(fs::is_directory(area.path("data/D.tvk")));
  EXPECT_EQ(area.namesIn("data"), std::set<std::string>{"D.tvk"});
}

// What a rewrite in place would keep: the permission bits, a symbolic link
// (the file it points to is what changes), a read-only file untouched, even
// for the superuser.
TEST(ReplacingFile, KeepsWhatARewriteInPlaceKept) {
  WorkArea area;
  area.writeFile("data/P.tvk", "old");
  ::chmod(area.path("data/P.tvk").c_str(), 0640);
  EXPECT_TRUE(replace(area.path("data/P.tvk"), "new"));
  EXPECT_EQ(modeOf(area.path("data/P.tvk")), 0640u);

  area.writeFile("elsewhere/target.tvk", "old");
  fs::create_symlink("../elsewhere/target.tvk", area.path("data/L.tvk"));
  fs::create_symlink(area.path("elsewhere/new.tvk"), area.path("data/Dangling.tvk"));
  EXPECT_TRUE(replace(area.path("data/L.tvk"), "through"));
  EXPECT_TRUE(replace(area.path("data/Dangling.tvk"), "created"));
  EXPECT_TRUE(fs::is_symlink(area.path("data/L.tvk")));
  EXPECT_EQ(area.readFile("elsewhere/target.tvk"), "through");
  EXPECT_TRUE(fs::is_symlink(area.path("data/Dangling.tvk")));
  EXPECT_EQ(area.readFile("elsewhere/new.tvk"), "created");

  area.writeFile("data/RO.tvk", "old");
  ::chmod(area.path("data/RO.tvk").c_str(), 0444);
  EXPECT_FALSE(replace(area.path("data/RO.tvk"), "new"));
  EXPECT_EQ(area.readFile("data/RO.tvk"), "old");

  fs::create_symlink(area.path("data/loop2"), area.path("data/loop1"));
  fs::create_symlink(area.path("data/loop1"), area.path("data/loop2"));
  EXPECT_FALSE(replace(area.path("data/loop1"), "new"));
  EXPECT_EQ(area.namesIn("elsewhere"), (std::set<std::string>{"new.tvk", "target.tvk"}));
}

// A directory that takes no new file: a writable file in it is not rewritten
// in place, where a failure half-way would leave it neither old nor new; a
// new one cannot be made.
TEST(ReplacingFile, KeepsTheOldFileWhereTheDirectoryTakesNoNewFile) {
  WorkArea area;
  const std::string dir = area.path("locked");
  fs::create_directory(dir);
  area.writeFile("locked/W.tvk", "old");
  ::chmod(area.root().c_str(), 0755);
  ::chmod(area.path("locked/W.tvk").c_str(), 0666);
  ::chmod(dir.c_str(), 0555);
  EXPECT_TRUE(asOrdinaryUser([&] {
    platform::ReplacingFile file;
    return !file.create(dir + "/W.tvk") &&
           file.reason() == "Permission denied making a new file in " + dir +
                                "/ to replace it whole; the old file is kept, write to another directory" &&
           !replace(dir + "/New.tvk", "new");
  }));
  EXPECT_EQ(area.readFile("locked/W.tvk"), "old");
  EXPECT_EQ(area.namesIn("locked"), std::set<std::string>{"W.tvk"});
  // A device is written, never replaced.
  EXPECT_TRUE(replace("/dev/null", "nothing"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A named temporary file whose writer no longer runs is removed; one of a
// running writer and every other name stay.
TEST(ReplacingFile, StaleTemporaryFilesOfDeadWritersAreRemoved) {
  WorkArea area;
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string deadName = ".prog93-" + std::to_string(dead) + "-0.tmp";
  const std::string liveName = ".prog93-" + std::to_string(::getppid()) + "-3.tmp";
  for (const std::string& name : {deadName, liveName, std::string(".prog93-x-1.tmp"), std::string("A.tvk")})
    area.writeFile("data/" + name, "x");
  platform::removeStaleTemporaries(area.dataDir() + "/");
  EXPECT_EQ(area.namesIn("data"), (std::set<std::string>{liveName, ".prog93-x-1.tmp", "A.tvk"}));
}

// A process id comes round again: names that an earlier run under this
// process's id left are passed over, not failed on, and stay as they are.
TEST(ReplacingFile, TemporaryNamesLeftUnderThisProcessIdArePassedOver) {
  WorkArea area;
  area.writeFile("data/T.tvk", "old");
  std::set<std::string> leftOver;
  for (int counter = 0; counter < 10; ++counter) {
    const std::string name = ".prog93-" + std::to_string(::getpid()) + "-" + std::to_string(counter) + ".tmp";
    area.writeFile("data/" + name, "left");
    leftOver.insert(name);
  }
  ASSERT_TRUE(replace(area.path("data/T.tvk"), "new"));
  EXPECT_EQ(area.readFile("data/T.tvk"), "new");
  leftOver.insert("T.tvk");
  EXPECT_EQ(area.namesIn("data"), leftOver);
}

// A directory that cannot be opened for its sync after the rename (write
// and search permission only): the new file is in place, and commit says
// it may not survive a crash. Run as an ordinary user, in a child.
TEST(ReplacingFile, ADirectoryThatCannotBeSyncedIsReported) {
  char pattern[] = "/tmp/prog93-sync-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();  // nobody, where the test runs as root
  ASSERT_EQ(::chown(dir.c_str(), user, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0300), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(user) != 0) ::_exit(3);
    platform::ReplacingFile file;
    if (!file.create(dir + "/out.bin")) ::_exit(4);
    file.write("new");
    const bool committed = file.commit();
    const bool said = file.reason().starts_with("written, but its directory could not be synced");
    ::_exit(!committed && said ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
  ::chmod(dir.c_str(), 0700);
  std::ifstream written(dir + "/out.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "new") << "the new file is in place";
  fs::remove_all(dir);
}

// The system decides which symbolic links a write follows, and what it
// refuses to follow stays refused: another user's link in a sticky
// world-writable directory (/tmp) where its protected_symlinks rule is on,
// any link on a file system mounted nosymfollow. The file such a link points
// to stays as it was; the user's own link in /tmp is written through.
TEST(ReplacingFile, AWriteFollowsOnlyTheLinksTheSystemFollows) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files and links to other users, and mounting, need the superuser";
  char pattern[] = "/tmp/prog93-links-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  ::chmod(base.c_str(), 0755);
  const uid_t nobody = 65534, linkOwner = 65533, fileOwner = 65532;
  const auto make = [](const std::string& path, mode_t mode, uid_t owner) {
    if (mode & S_IFDIR) {
      fs::create_directory(path);
    } else {
      std::ofstream(path) << "OLD";
    }
    ::chmod(path.c_str(), mode & 07777);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
  };
  const auto link = [](const std::string& target, const std::string& path, uid_t owner) {
    fs::create_symlink(target, path);
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
  };
  make(base + "/sticky", S_IFDIR | 01777, 0);
  make(base + "/other", S_IFDIR | 0777, fileOwner);  // writable, but no sticky bit
  make(base + "/other/theirs.bin", 0666, fileOwner);
  make(base + "/other/mine.bin", 0644, nobody);
  make(base + "/sim", S_IFDIR | 0755, nobody);
  make(base + "/nosym", S_IFDIR | 0755, 0);
  const bool nosymfollowMounted = ::mount("tmpfs", (base + "/nosym").c_str(), "tmpfs", MS_NOSYMFOLLOW, "size=64k") == 0;
  if (nosymfollowMounted) link(base + "/other/theirs.bin", base + "/nosym/link.bin", nobody);
  link("../other/theirs.bin", base + "/sticky/foreign.bin", linkOwner);
  link("../other/mine.bin", base + "/sticky/own.bin", nobody);
  // A copy that nobody can run, wherever the build lies.
  fs::copy_file(PROG93_BINARY, base + "/prog93");
  ::chmod((base + "/prog93").c_str(), 0755);
  const auto readInto = [&](const std::string& name) {
    return asNobody(base + "/prog93", base + "/sticky",
                    {"read", "--chip", "93C46", "--org", "8", "--sim-dir", base + "/sim", name});
  };
  const auto contents = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };

  const auto [ownCode, ownErrors] = readInto("own.bin");
  EXPECT_EQ(ownCode, 0) << ownErrors;
  EXPECT_EQ(contents(base + "/other/mine.bin"), std::string(128, '\xFF'));
  EXPECT_TRUE(fs::is_symlink(base + "/sticky/own.bin"));

  std::ifstream rule("/proc/sys/fs/protected_symlinks");
  int protectedSymlinks = 0;
  rule >> protectedSymlinks;
  const struct {
    std::string link;
    bool refusedHere;
    const char* notHere;  // why the case cannot be shown on this machine
    const char* reason;
  } cases[] = {
      {"foreign.bin", protectedSymlinks != 0, "fs.protected_symlinks is 0, so the system follows every link",
       "foreign.bin: Permission denied"},
      {"../nosym/link.bin", nosymfollowMounted, "no file system can be mounted nosymfollow",
       "link.bin: Too many levels of symbolic links"},
  };
  std::string notShown;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    if (!c.refusedHere) {
      notShown += std::string(notShown.empty() ? "" : "; ") + "not shown here: " + c.link + ", as " + c.notHere;
      continue;
    }
    const auto [code, errors] = readInto(c.link);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(errors.starts_with("prog93: read: ")) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(contents(base + "/other/theirs.bin"), "OLD");
    EXPECT_TRUE(fs::is_symlink(base + "/sticky/" + c.link));
    EXPECT_EQ(std::distance(fs::directory_iterator(base + "/other"), fs::directory_iterator()), 2);
  }
  if (nosymfollowMounted) ::umount2((base + "/nosym").c_str(), MNT_DETACH);
  fs::remove_all(base);
  if (!notShown.empty()) GTEST_SKIP() << notShown;
}
