#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

bool endsInAnyCase(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), extension.end(), [](char a, char b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

DirectorySearch::DirectorySearch(const std::string& directory, std::string_view extension) {
  if (directory.find('\0') != std::string::npos) return;  // it would name a different directory
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name.empty() || name.front() == '.' || !endsInAnyCase(name, extension)) continue;
    struct stat info {};
    if (::fstatat(dirFd, item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    names_.emplace_back(name);
  }
  // std::string compares its characters as unsigned bytes.
  std::sort(names_.begin(), names_.end());
}

}  // namespace platform
