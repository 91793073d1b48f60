// The one-line progress bar of a whole-chip loop on standard error, drawn
// only when standard error is a terminal and the bar is wanted.
#pragma once

#include <cstddef>
#include <string>

namespace batch {

class ProgressBar {
 public:
  ProgressBar(std::string label, std::size_t total, bool wanted);
  // Clears the bar's line.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void show(std::size_t done);

 private:
  const std::string label_;
  const std::size_t total_;
  const bool drawn_;
  int shownCells_ = -1;
};

}  // namespace batch
