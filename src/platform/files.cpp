#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/stop_signals.h"

namespace platform {

bool holdsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string directoryOf(const std::string& path) {
  const std::size_t separator = path.rfind(kPathSeparator);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

const char* directoryName(const std::string& directory) { return directory.empty() ? "." : directory.c_str(); }

std::optional<std::string> descriptorPath(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

int openForWriting(const std::string& path) {
  // How often a FIFO is tried again while it has no reader.
  constexpr int kReaderPollMillis = 50;
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    struct stat info {};
    if (errno != ENXIO || ::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
    pollfd stop{stopNotifier(), POLLIN, 0};
    if (!stopRequested()) ::poll(&stop, stop.fd >= 0 ? 1 : 0, kReaderPollMillis);
    if (stopRequested()) {
      errno = EINTR;
      return -1;
    }
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (holdsNul(path)) {  // it would name a different file
    reason_ = std::strerror(ENOENT);
    return false;
  }
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason_ = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not an ordinary file";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::size_t>(info.st_size);
  return true;
}

long InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    reason_ = std::strerror(errno);
    return -1;
  }
}

bool InputFile::readStart(std::size_t maxBytes, std::string& bytes) {
  bytes.resize(std::min(maxBytes, size_ + 1));
  std::size_t held = 0;
  while (held < maxBytes) {
    if (held == bytes.size()) bytes.resize(std::min(maxBytes, held * 2 + 4096));
    const long got = read(bytes.data() + held, bytes.size() - held);
    if (got < 0) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    held += static_cast<std::size_t>(got);
  }
  bytes.resize(held);
  return true;
}

FileContents readFileStart(const std::string& path, std::size_t maxBytes) {
  FileContents result;
  InputFile file;
  if (!file.open(path)) {
    result.reason = file.reason();
    return result;
  }
  if (!file.readStart(maxBytes, result.bytes)) {
    result.status = ReadStatus::ReadFailed;
    result.reason = file.reason();
    return result;
  }
  result.status = ReadStatus::Ok;
  return result;
}

std::string firstLine(std::string_view text, std::size_t maxLength) {
  const std::size_t end = text.find_first_of("\r\n");
  std::string_view line = text.substr(0, end);
  return std::string(line.substr(0, maxLength));
}

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool changeDirectory(const std::string& path) {
  if (holdsNul(path)) return false;  // it would name a different directory
  return ::chdir(path.c_str()) == 0;
}

bool isRegularFile(const std::string& path) {
  if (holdsNul(path)) return false;  // it would name a different file
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

PathEntry::~PathEntry() {
  if (directory_ >= 0) ::close(directory_);
}

// Takes path, relative to directory base, as the entry to resolve: its
// directory opened by the system, its name kept.
bool PathEntry::enter(int base, const std::string& path) {
  const std::string directory = directoryOf(path);
  const int opened = ::openat(base, directoryName(directory), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return false;
  if (directory_ >= 0) ::close(directory_);
  directory_ = opened;
  if (!directory.empty() && directory.front() == kPathSeparator)
    directoryText_ = directory;
  else
    directoryText_ += directory;
  name_ = path.substr(directory.size());
  if (name_.empty()) name_ = ".";
  return true;
}

bool PathEntry::resolve(const std::string& path) {
  if (directory_ >= 0) ::close(directory_);
  directory_ = -1;
  directoryText_.clear();
  if (holdsNul(path)) {  // it would name a different file
    errno = ENOENT;
    return false;
  }
  if (!enter(AT_FDCWD, path)) return false;
  // The system's own limit of links followed in one path.
  for (int followed = 0; followed <= 40; ++followed) {
    struct stat info {};
    if (::fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    // Opening through the link is where the system decides whether it may be
    // followed; a target that does not exist yet is no refusal.
    const int through = ::openat(directory_, name_.c_str(), O_PATH | O_CLOEXEC);
    if (through >= 0)
      ::close(through);
    else if (errno != ENOENT)
      return false;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(directory_, name_.c_str(), target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= target.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (!enter(directory_, std::string(target.data(), static_cast<std::size_t>(length)))) return false;
  }
  errno = ELOOP;
  return false;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  PathEntry entry;
  if (!entry.resolve(path)) return std::nullopt;
  struct stat info {};
  if (::fstatat(entry.directory(), entry.name().c_str(), &info, 0) == 0)
    return FileIdentity{info.st_dev, info.st_ino, {}};
  if (::fstat(entry.directory(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, entry.name()};
}

}  // namespace platform
