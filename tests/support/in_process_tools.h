// Small tools for tests that call a screen in this process: the current
// directory for the length of a scope, the screen as it was at each wait, and
// the heap in use.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/host.h"
#include "platform/speaker.h"
#include "platform/surface.h"

namespace testsupport {

// Makes dir the current directory until the object goes.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDirectory() { std::filesystem::current_path(previous_); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// Put in front of the installed speaker for the length of a scope: keeps a
// copy of the program's surface at every delay, so that a message shown for a
// fixed time can be looked at.
class ScreenAtDelays final : public platform::Speaker {
 public:
  ScreenAtDelays();
  ~ScreenAtDelays() override;
  ScreenAtDelays(const ScreenAtDelays&) = delete;
  ScreenAtDelays& operator=(const ScreenAtDelays&) = delete;

  void sound(int hertz) override { inner_.sound(hertz); }
  void noSound() override { inner_.noSound(); }
  void delay(int milliseconds) override;

  struct Snapshot {
    int milliseconds;
    platform::Surface screen;
  };
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }

 private:
  platform::Host previous_;
  platform::Speaker& inner_;
  std::vector<Snapshot> snapshots_;
};

// Bytes of heap memory in use by the process now.
std::size_t heapBytesInUse();

}  // namespace testsupport
