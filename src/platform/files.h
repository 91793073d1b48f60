// Files and directories of the host (POSIX).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host's directory separator; the working directory text ends in it.
constexpr char kPathSeparator = '/';

enum class ReadStatus { Ok, OpenFailed, ReadFailed };

// An ordinary file opened for reading from its start. Only an ordinary file
// opens (a symbolic link counts by what it points to): a directory, FIFO,
// device or socket is refused without being read, and opening never waits
// for a FIFO's writer. A path holding a NUL character names no file.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the file cannot be opened or is not an ordinary file.
  bool open(const std::string& path);
  // Reads up to size bytes: the count read, 0 at the end of the file, -1 on
  // a read error.
  long read(char* buffer, std::size_t size);
  // Reads on to the end of the file, at most maxBytes bytes into bytes;
  // false on a read error, bytes then empty.
  bool readStart(std::size_t maxBytes, std::string& bytes);
  // The file's size in bytes when it was opened.
  std::size_t size() const { return size_; }
  // The descriptor while open, for a library that opens files by name
  // (/proc/self/fd/N names this same file).
  int descriptor() const { return fd_; }
  // The system's reason for the last failure of open or read.
  const std::string& reason() const { return reason_; }

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  std::string reason_;
};

struct FileContents {
  ReadStatus status = ReadStatus::OpenFailed;
  std::string bytes;   // what was read when status is Ok
  std::string reason;  // the system's reason when it is not
};

// Reads at most maxBytes bytes from the start of an ordinary file (as
// InputFile opens it); the rest of the file is not read.
FileContents readFileStart(const std::string& path, std::size_t maxBytes);

// The first line of a text: up to its first CR or LF (lines may end in
// CR LF, LF or CR), cut to maxLength characters.
std::string firstLine(std::string_view text, std::size_t maxLength);

// Whether path holds a NUL character: the system would read it as a shorter
// path, another file, so such a path names no file.
bool holdsNul(std::string_view path);
// The directory part of a path, separator included; empty for a bare name.
std::string directoryOf(const std::string& path);
// A directory part as the system takes it: "." for the empty one.
const char* directoryName(const std::string& directory);
// The name under which a library that opens files by name reaches open
// descriptor fd (/proc/self/fd/N); nothing when that name does not lead to
// it (no /proc).
std::optional<std::string> descriptorPath(int fd);

// Opens path for writing as fopen(path, "w") does (created or emptied), but
// the wait of a FIFO for its reader ends when a stop is requested
// (stopRequested), which a plain open would restart after each signal; -1
// with errno set on failure, EINTR after a stop.
int openForWriting(const std::string& path);

// The current directory as an absolute path.
std::string currentDirectory();

// Makes path the current directory; false when that fails (a path holding a
// NUL character always does).
bool changeDirectory(const std::string& path);

// True when path names an ordinary file (not a directory or anything else).
bool isRegularFile(const std::string& path);

// The directory entry that a write to path reaches, found by the system: it
// resolves the directories of the path, and follows each symbolic link at its
// end only where it agrees to (its protected_symlinks rule refuses another
// user's link in a sticky world-writable directory, a nosymfollow mount every
// link), up to the last link's target, which need not exist yet.
class PathEntry {
 public:
  PathEntry() = default;
  ~PathEntry();
  PathEntry(const PathEntry&) = delete;
  PathEntry& operator=(const PathEntry&) = delete;

  // False with errno set when there is no such entry to reach: a directory
  // missing (ENOENT, also for a path holding a NUL character), a link the
  // system does not follow (EACCES; ELOOP on a file system mounted
  // nosymfollow), links in a loop (ELOOP).
  bool resolve(const std::string& path);
  // The entry's directory while resolved (a descriptor for the *at calls).
  int directory() const { return directory_; }
  // The directory as text, separator included; empty for the current one.
  const std::string& directoryText() const { return directoryText_; }
  // The entry's name in its directory; "." for a path that ends in the separator.
  const std::string& name() const { return name_; }

 private:
  bool enter(int base, const std::string& path);

  int directory_ = -1;
  std::string directoryText_;
  std::string name_;
};

// What tells one file from another: an existing file by its device and inode;
// a file that does not exist yet by its directory's device and inode and its
// name there (after symbolic links are followed, as PathEntry follows them).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for an existing file
  bool operator==(const FileIdentity&) const = default;
};
// Nothing when neither the file nor its directory can be reached.
std::optional<FileIdentity> fileIdentity(const std::string& path);

}  // namespace platform
