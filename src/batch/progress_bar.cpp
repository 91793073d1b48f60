#include "batch/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace batch {

namespace {
constexpr int kCells = 40;
}

ProgressBar::ProgressBar(std::string label, std::size_t total, bool wanted)
    : label_(std::move(label)), total_(total), drawn_(wanted && ::isatty(STDERR_FILENO) == 1) {
  show(0);
}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::show(std::size_t done) {
  if (!drawn_ || total_ == 0) return;
  const int cells = static_cast<int>(done * kCells / total_);
  // Redrawn only when a cell fills, so a fast loop does not flood the terminal.
  if (cells == shownCells_) return;
  shownCells_ = cells;
  std::fprintf(stderr, "\r%s [%s%s] %zu/%zu", label_.c_str(), std::string(static_cast<std::size_t>(cells), '#').c_str(),
               std::string(static_cast<std::size_t>(kCells - cells), '.').c_str(), done, total_);
  std::fflush(stderr);
}

}  // namespace batch
