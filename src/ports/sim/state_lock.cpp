#include "ports/sim/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

std::string lockFilePath(const std::string& dir) { return dir + "/lock"; }

StateLock::StateLock(const std::string& dir) {
  const std::string path = lockFilePath(dir);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) throw SetupError("cannot open " + path + ": " + std::strerror(errno));
  int locked;
  while ((locked = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int error = errno;
    char holder[24] = {};
    const ssize_t got = ::pread(fd_, holder, sizeof holder - 1, 0);
    ::close(fd_);
    if (error != EWOULDBLOCK) throw SetupError("cannot lock " + path + ": " + std::strerror(error));
    const std::string process = got > 0 ? " (process " + std::string(holder, std::strcspn(holder, "\n")) + ")" : "";
    throw SetupError("the simulated adapter in " + dir + " is in use by another program" + process);
  }
  // The process id only makes the next program's message more helpful; the
  // lock holds without it.
  const std::string pid = std::to_string(::getpid()) + "\n";
  const bool noted = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  static_cast<void>(noted);
}

StateLock::~StateLock() { ::close(fd_); }

}  // namespace sim
