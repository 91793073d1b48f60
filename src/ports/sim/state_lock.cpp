#include "ports/sim/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace sim {

namespace {

int openDirectory(const std::string& dir) { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The holder of the flock on the open file fd, from /proc/locks, whose lines
// read "N: FLOCK ADVISORY WRITE PID MAJOR:MINOR:INODE 0 EOF" (the device
// numbers in hex).
std::optional<pid_t> flockHolder(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(status.st_dev), ::minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[5] != file) continue;
    try {
      return static_cast<pid_t>(std::stol(fields[4]));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

StateLock::StateLock(const std::string& dir) {
  fd_ = openDirectory(dir);
  if (fd_ < 0) throw SetupError("cannot open " + dir + ": " + std::strerror(errno));
  int locked;
  while ((locked = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) return;
  const int error = errno;
  const std::optional<pid_t> holder = error == EWOULDBLOCK ? flockHolder(fd_) : std::nullopt;
  ::close(fd_);
  if (error != EWOULDBLOCK) throw SetupError("cannot lock " + dir + ": " + std::strerror(error));
  const std::string process = holder ? " (process " + std::to_string(*holder) + ")" : "";
  throw SetupError("the simulated adapter in " + dir + " is in use by another program" + process);
}

StateLock::~StateLock() { ::close(fd_); }

std::optional<pid_t> stateLockHolder(const std::string& dir) {
  const int fd = openDirectory(dir);
  if (fd < 0) return std::nullopt;
  const std::optional<pid_t> holder = flockHolder(fd);
  ::close(fd);
  return holder;
}

}  // namespace sim
