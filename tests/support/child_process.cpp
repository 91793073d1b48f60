#include "support/child_process.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

namespace testsupport {

ChildResult runChild(const ChildSetup& setup) {
  StartedBinary started = startBinary(setup.dir, setup.args, {}, {}, {setup.in, setup.out, setup.err});
  if (setup.whileRunning) setup.whileRunning(started.input(), started.pid());
  return finishBinary(started);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool waitForLine(const std::string& path, std::string_view line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    for (std::string entry; std::getline(in, entry);)
      if (entry == line) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testsupport
