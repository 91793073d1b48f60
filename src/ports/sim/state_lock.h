// One program at a time on a simulated adapter's state.
#pragma once

#include <string>

#include "ports/sim/setup_error.h"

namespace sim {

// The lock file in a simulated adapter's directory.
std::string lockFilePath(const std::string& dir);

// An exclusive lock (flock) on the directory's lock file, held while the
// object lives, as a real port is claimed for the whole run. The lock file
// holds the holder's process id, for the message of the next one.
class StateLock {
 public:
  // Takes the lock without waiting; throws SetupError with a one-line reason
  // naming the directory when another program holds it, or when the lock
  // file cannot be opened.
  explicit StateLock(const std::string& dir);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace sim
