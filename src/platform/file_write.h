// Writing a file so that it appears complete or not at all.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// A file that takes the place of its target only once it is complete. The
// contents are written to an unnamed file in the target's directory (a
// hidden named one, ".prog93-PID-N.tmp", where the file system has no unnamed
// files) as they come, a piece at a time, so that a long file costs no more
// memory than a short one; then it is synced and renamed over the target.
// On any failure, and when the writer goes without a commit, the new file is
// removed and the target is left as it was.
//
// What a rewrite of the file in place would keep is kept: the existing
// file's permission bits (and owner, where the system allows); a symbolic
// link is written through to its target where the system follows it (not
// another user's link that its protected_symlinks rule guards); a file
// without write permission is not overwritten, not even by the superuser. Where the directory cannot
// hold a new file (no permission, no free inode) the existing file is not
// written either, so that it is never left half old, half new; only a target
// that is no ordinary file (a device) is written in place.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Prepares the new file for targetPath; false when it cannot be written
  // (no such directory, no permission, a read-only or directory target, a
  // name the system refuses, an existing file beside which no new one can
  // be made).
  bool create(const std::string& targetPath);
  // Adds text to the file's contents. A failure to write them shows in
  // commit.
  void write(std::string_view text);
  // Writes the contents, syncs the file and puts it in the target's place;
  // false on any error of these steps (a full disk, a file size limit), and
  // when the directory could not be synced after the rename (the new file
  // is then in place, but not yet sure to survive a crash).
  bool commit();
  // The system's reason for the last failure of create or commit.
  const std::string& reason() const { return reason_; }

 private:
  enum class Way { None, Unnamed, Named, InPlace };

  bool fail(int error);
  bool linkUnnamed(bool& underTargetName);
  bool commitInPlace();
  void discard();

  Way way_ = Way::None;
  PathEntry target_;           // symbolic links followed as the system follows them
  std::string temporaryName_;  // the named file in the target's directory while it exists
  std::string contents_;       // not yet written; in place, all of the file
  int writeError_ = 0;         // of the first piece that could not be written
  std::string reason_;
  int fd_ = -1;
};

// Removes from directory (empty: the current one) the named temporary files
// of writers whose process no longer runs. Never fails.
void removeStaleTemporaries(const std::string& directory);

}  // namespace platform
