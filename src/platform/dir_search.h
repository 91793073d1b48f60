// Searching a directory for the files of one extension.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The matches of one search, delivered one at a time like a first/next
// directory search. A match is an ordinary file (a symbolic link counts by
// what it points to) whose name does not begin with "." and ends in
// extension, compared in any letter case; ".tvk" matches "a.tvk" and "B.TVK".
// Names come without the directory, exactly as they are on disk, sorted
// byte-wise. A directory that cannot be read gives no matches; the search
// never fails otherwise.
class DirectorySearch {
 public:
  // Searches directory; an empty directory text means the current one.
  DirectorySearch(const std::string& directory, std::string_view extension);

  // True while the search holds a match.
  bool found() const { return position_ < names_.size(); }
  // The current match's name; only while found().
  const std::string& name() const { return names_[position_]; }
  // Moves to the next match.
  void next() { ++position_; }

 private:
  std::vector<std::string> names_;
  std::size_t position_ = 0;
};

}  // namespace platform
