#include "ports/sim/chip_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim {

namespace {

std::string systemReason() { return std::strerror(errno); }

// Writes an erased chip under a temporary name and renames it into place, so
// an interrupted start never leaves a file of the wrong size.
void createErased(const std::string& path, std::size_t size) {
  const std::string partial = path + ".new";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw SetupError("cannot create " + partial + ": " + systemReason());
  const std::vector<std::uint8_t> erased(size, 0xFF);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t got = ::write(fd, erased.data() + written, size - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    written += static_cast<std::size_t>(got);
  }
  const std::string reason = systemReason();
  ::close(fd);
  if (written < size || std::rename(partial.c_str(), path.c_str()) != 0) {
    const std::string failure = written < size ? reason : systemReason();
    std::remove(partial.c_str());
    throw SetupError("cannot create " + path + ": " + failure);
  }
}

}  // namespace

std::string chipFilePath(const std::string& dir, int socket) { return dir + "/socket" + std::to_string(socket) + ".bin"; }

ChipStore::ChipStore(const std::string& path, std::size_t size) : size_(size) {
  if (::access(path.c_str(), F_OK) != 0) createErased(path, size);
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) throw SetupError("cannot open " + path + ": " + systemReason());
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) != size) {
    ::close(fd);
    throw SetupError(path + " is not a chip image of " + std::to_string(size) + " bytes; it was left as it is");
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const std::string reason = systemReason();
  ::close(fd);
  if (mapped == MAP_FAILED) throw SetupError("cannot map " + path + ": " + reason);
  data_ = static_cast<std::uint8_t*>(mapped);
}

ChipStore::~ChipStore() { ::munmap(data_, size_); }

}  // namespace sim
