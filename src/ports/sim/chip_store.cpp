#include "ports/sim/chip_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/file_write.h"

namespace sim {

namespace {

std::string systemReason() { return std::strerror(errno); }

constexpr std::string_view kChipFilePrefix = "/socket";
constexpr std::string_view kChipFileSuffix = ".bin";

// The socket whose chip file path is; 0 for any other file.
int socketOfChipFile(const std::string& path) {
  for (const int socket : {1, 2})
    if (path.ends_with(std::string(kChipFilePrefix) + std::to_string(socket) + std::string(kChipFileSuffix)))
      return socket;
  return 0;
}

// What to do about a chip file of another chip's size.
std::string otherSizeRemedy(const std::string& path) {
  const int socket = socketOfChipFile(path);
  if (socket == 0) return "give another --sim-dir";
  const std::string number = std::to_string(socket);
  return "--sim-fresh " + number + " starts socket " + number + " afresh (erased), or give another --sim-dir";
}

}  // namespace

std::string chipFilePath(const std::string& dir, int socket) {
  return dir + std::string(kChipFilePrefix) + std::to_string(socket) + std::string(kChipFileSuffix);
}

// An erased chip appears whole or not at all, so an interrupted start never
// leaves a file of the wrong size.
void createErased(const std::string& path, std::size_t size) {
  platform::ReplacingFile file;
  if (!file.create(path) || (file.write(std::string(size, '\xFF')), !file.commit()))
    throw SetupError("cannot create " + path + ": " + file.reason());
}

ChipStore::ChipStore(const std::string& path, std::size_t size) : size_(size) {
  if (::access(path.c_str(), F_OK) != 0) createErased(path, size);
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) throw SetupError("cannot open " + path + ": " + systemReason());
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) != size) {
    ::close(fd);
    throw SetupError(path + " is not a chip image of " + std::to_string(size) +
                     " bytes; it was left as it is: " + otherSizeRemedy(path));
  }
  // A store into a page of the map that has no block on disk yet (a sparse
  // file) would end the program with SIGBUS on a full disk: the blocks are
  // reserved first, so that a full disk is told here.
  if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); error != 0) {
    ::close(fd);
    throw SetupError("cannot reserve the disk space of " + path + ": " + std::strerror(error));
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const std::string reason = systemReason();
  ::close(fd);
  if (mapped == MAP_FAILED) throw SetupError("cannot map " + path + ": " + reason);
  data_ = static_cast<std::uint8_t*>(mapped);
}

ChipStore::~ChipStore() { ::munmap(data_, size_); }

}  // namespace sim
