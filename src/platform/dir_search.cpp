#include "platform/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace {

bool endsInAnyCase(std::string_view name, std::string_view extension) {
  return name.size() >= extension.size() && sameIgnoringCase(name.substr(name.size() - extension.size()), extension);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

DirectorySearch::DirectorySearch(const std::string& directory, std::string_view extension) {
  if (holdsNul(directory)) return;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directoryName(directory)));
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
