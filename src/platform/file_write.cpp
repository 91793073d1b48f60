#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace platform {

namespace {

// The directory part of a path, separator included; empty for a bare name.
std::string directoryOf(const std::string& path) {
  const std::size_t separator = path.rfind(kPathSeparator);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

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

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::create(const std::string& targetPath) {
  discard();
  // A name with a NUL character would name a different file.
  if (targetPath.find('\0') != std::string::npos) return false;
  targetPath_ = targetPath;
  contents_.clear();
  const std::string directory = directoryOf(targetPath);
  // Hidden, and never ending in a data file's extension, so that no listing
  // of data files shows it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        directory + ".prog93-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporaryPath_ = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void ReplacingFile::write(std::string_view text) { contents_.append(text); }

bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  const bool written = writeAll(fd_, contents_) && ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!written || !closed || std::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) {
    discard();
    return false;
  }
  temporaryPath_.clear();
  // The rename itself reaches the disk with the directory; the file is in
  // place either way, so a failure here changes nothing for the caller.
  const std::string directory = directoryOf(targetPath_);
  const int directoryFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
  return true;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

}  // namespace platform
