#include "platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/files.h"

namespace platform {

namespace {

constexpr std::string_view kTemporaryPrefix = ".prog93-";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::atomic<unsigned> temporaryCounter{0};

// How much of the contents is kept before it is written.
constexpr std::size_t kWritePiece = 64 * 1024;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Hidden, and never ending in a data file's extension, so that no listing of
// data files shows it; the process id tells whether its writer still runs.
std::string temporaryName() {
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++) +
         std::string(kTemporarySuffix);
}

// Tries make(name) under fresh temporary names until one is not taken yet
// (an earlier run of the same process id may have left one); the name made,
// or nothing with errno telling why.
template <typename Make>
std::optional<std::string> underFreshTemporaryName(Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = temporaryName();
    if (make(candidate)) return candidate;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The writer's process id in a temporary file's name, or nothing for any other name.
std::optional<pid_t> writerOf(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
  pid_t pid = 0;
  const auto [end, failure] = std::from_chars(name.data(), name.data() + dash, pid);
  if (failure != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  for (const char c : name.substr(dash + 1))
    if (c < '0' || c > '9') return std::nullopt;
  return pid;
}

// A file no write permission bit allows stays as it is, even for the
// superuser, whom the system would let write it.
bool mayRewrite(const struct stat& existing, const PathEntry& entry) {
  return (existing.st_mode & 0222) != 0 && ::faccessat(entry.directory(), entry.name().c_str(), W_OK, AT_EACCESS) == 0;
}

// Why an existing file is not written where no new file can be made beside
// it, and what to do instead.
std::string noReplacementReason(const std::string& directory, const std::string& systemReason) {
  return systemReason + " making a new file in " + directoryName(directory) +
         " to replace it whole; the old file is kept, write to another directory";
}

// 0, or the error that kept the directory's entries from reaching the disk.
int syncDirectory(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// Removes from the directory the temporary files of writers whose process no
// longer runs.
void removeStaleTemporariesIn(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::optional<pid_t> writer = writerOf(item->d_name);
    if (writer && *writer != ::getpid() && ::kill(*writer, 0) != 0 && errno == ESRCH) ::unlinkat(fd, item->d_name, 0);
  }
}

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::fail(int error) {
  reason_ = std::strerror(error);
  discard();
  return false;
}

bool ReplacingFile::create(const std::string& targetPath) {
  discard();
  contents_.clear();
  writeError_ = 0;
  if (!target_.resolve(targetPath)) return fail(errno);
  const int directory = target_.directory();

  struct stat existing {};
  const bool exists = ::fstatat(directory, target_.name().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);
  if (exists && !mayRewrite(existing, target_)) return fail(EACCES);
  // A device is written, never replaced.
  if (exists && !S_ISREG(existing.st_mode)) {
    way_ = Way::InPlace;
    return true;
  }

  removeStaleTemporariesIn(directory);
  const mode_t mode = exists ? existing.st_mode & 0777 : 0666;
  fd_ = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  way_ = Way::Unnamed;
  int unnamedError = errno;
  // An unnamed file is linked into place through its name under /proc.
  if (fd_ >= 0 && !descriptorPath(fd_)) {
    ::close(fd_);
    fd_ = -1;
    unnamedError = EOPNOTSUPP;
  }
  if (fd_ < 0) {
    // Only a file system without unnamed files gets a named one.
    if (unnamedError == EOPNOTSUPP || unnamedError == EISDIR || unnamedError == EINVAL) {
      const std::optional<std::string> made = underFreshTemporaryName([&](const std::string& name) {
        fd_ = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd_ >= 0;
      });
      if (made) temporaryName_ = *made;
      way_ = Way::Named;
    }
    // Rewritten in place, the old file would be lost to a failure or a
    // kill half-way: it stays as it is, and the user is told where to go.
    if (fd_ < 0) {
      const int error = way_ == Way::Named ? errno : unnamedError;
      fail(error);
      if (exists) reason_ = noReplacementReason(target_.directoryText(), reason_);
      return false;
    }
  }
  if (exists) {
    // Only the superuser may give a file away; otherwise it stays the writer's.
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) errno = 0;
    ::fchmod(fd_, mode);
  }
  return true;
}

// In place the old contents stay until commit, so nothing is written before.
void ReplacingFile::write(std::string_view text) {
  contents_.append(text);
  if (way_ == Way::InPlace || fd_ < 0 || contents_.size() < kWritePiece) return;
  if (writeError_ == 0 && !writeAll(fd_, contents_)) writeError_ = errno;
  contents_.clear();
}

bool ReplacingFile::commit() {
  if (way_ == Way::None) return fail(EBADF);
  if (way_ == Way::InPlace) return commitInPlace();
  if (writeError_ != 0) return fail(writeError_);
  if (!writeAll(fd_, contents_) || ::fsync(fd_) != 0) return fail(errno);
  contents_.clear();
  bool underTargetName = false;
  if (way_ == Way::Unnamed && !linkUnnamed(underTargetName)) return false;
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return fail(errno);
  const int directory = target_.directory();
  if (!underTargetName && ::renameat(directory, temporaryName_.c_str(), directory, target_.name().c_str()) != 0)
    return fail(errno);
  temporaryName_.clear();
  way_ = Way::None;
  // The rename reaches the disk with the directory. The new file is in
  // place either way, but a crash could still bring the old one back: said.
  if (const int error = syncDirectory(directory); error != 0) {
    reason_ = std::string("written, but its directory could not be synced, so it may not survive a crash: ") +
              std::strerror(error);
    return false;
  }
  return true;
}

// Links the unnamed file into the directory: straight under the target's
// name when there is no such file yet, else under a temporary name that is
// then renamed over the target.
bool ReplacingFile::linkUnnamed(bool& underTargetName) {
  const std::optional<std::string> self = descriptorPath(fd_);
  if (!self) return fail(EOPNOTSUPP);
  const auto linkAs = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, self->c_str(), target_.directory(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  underTargetName = linkAs(target_.name());
  if (underTargetName) return true;
  if (errno != EEXIST) return fail(errno);
  const std::optional<std::string> linked = underFreshTemporaryName(linkAs);
  if (!linked) return fail(errno);
  temporaryName_ = *linked;
  return true;
}

// The old contents are gone from the open on; only used for a device, which
// no new file can take the place of.
bool ReplacingFile::commitInPlace() {
  // A FIFO without a reader fails at once rather than waiting for one. The
  // entry was found no link; one that has taken its place is not followed.
  fd_ = ::openat(target_.directory(), target_.name().c_str(),
                 O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) return fail(errno);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  struct stat opened {};
  const bool regular = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
  // A device need not keep what it was given; only a file is synced.
  if (!writeAll(fd_, contents_) || (regular && ::fsync(fd_) != 0)) return fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return fail(errno);
  way_ = Way::None;
  return true;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryName_.empty()) ::unlinkat(target_.directory(), temporaryName_.c_str(), 0);
  temporaryName_.clear();
  way_ = Way::None;
}

void removeStaleTemporaries(const std::string& directory) {
  if (holdsNul(directory)) return;
  const int fd = ::open(directoryName(directory), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  removeStaleTemporariesIn(fd);
  ::close(fd);
}

}  // namespace platform
