#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

FileContents readWholeFile(const std::string& path) {
  FileContents result;
  if (path.find('\0') != std::string::npos) {  // it would name a different file
    result.reason = std::strerror(ENOENT);
    return result;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.reason = std::strerror(errno);
    return result;
  }
  // A directory opens on this system but is no file to read.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    result.reason = std::strerror(EISDIR);
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::ReadFailed;
      result.reason = std::strerror(errno);
      result.bytes.clear();
      ::close(fd);
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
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
  if (path.find('\0') != std::string::npos) return false;  // it would name a different directory
  return ::chdir(path.c_str()) == 0;
}

bool isRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;  // it would name a different file
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
