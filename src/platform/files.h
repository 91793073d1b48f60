// Files and directories of the host (POSIX).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The host's directory separator; the working directory text ends in it.
constexpr char kPathSeparator = '/';

enum class ReadStatus { Ok, OpenFailed, ReadFailed };

struct FileContents {
  ReadStatus status = ReadStatus::OpenFailed;
  std::string bytes;  // the whole file when status is Ok
  std::string reason; // the system's reason when it is not
};

// Reads a whole file into memory. A directory, or a path holding a NUL
// character, fails to open.
FileContents readWholeFile(const std::string& path);

// The first line of a text: up to its first CR or LF (lines may end in
// CR LF, LF or CR), cut to maxLength characters.
std::string firstLine(std::string_view text, std::size_t maxLength);

// The current directory as an absolute path.
std::string currentDirectory();

// Makes path the current directory; false when that fails (a path holding a
// NUL character always does).
bool changeDirectory(const std::string& path);

// True when path names an ordinary file (not a directory or anything else).
bool isRegularFile(const std::string& path);

}  // namespace platform
