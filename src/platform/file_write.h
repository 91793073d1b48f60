// Writing a file so that it appears complete or not at all.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A file that takes the place of its target only once it is complete. The
// text is written to a new file in the target's directory; commit syncs and
// closes it and renames it over the target. On any failure, and when the
// writer goes without a commit, the new file is removed and the target is
// left as it was (an existing file of that name untouched).
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the new file next to targetPath; false when it cannot be created
  // (no such directory, no permission, a name the system refuses).
  bool create(const std::string& targetPath);
  // Adds text to the file's contents; they reach the disk in commit.
  void write(std::string_view text);
  // Writes the contents, syncs and closes the file and renames it over the
  // target; false on any error of these steps (a full disk, a file size
  // limit, a target that is a directory).
  bool commit();

 private:
  void discard();

  std::string targetPath_;
  std::string temporaryPath_;
  std::string contents_;
  int fd_ = -1;
};

}  // namespace platform
