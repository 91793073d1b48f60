// The built program started in the background, to be killed at a moment of
// the test's choosing or measured when it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class BackgroundRun {
 public:
  // Starts the built program with these arguments in dir; standard input and
  // output on /dev/null, standard error kept.
  BackgroundRun(const std::string& dir, const std::vector<std::string>& args);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void kill(int signal);
  pid_t pid() const { return pid_; }

  struct Ending {
    int exitCode = -1;      // 128 + N after signal N
    long peakKib = 0;       // the largest resident size the program reached
    bool timedOut = false;  // killed after the time allowed
    std::string err;        // standard error
  };
  // Waits for the end, at most timeoutSeconds, then kills the program.
  Ending wait(int timeoutSeconds = 60);

 private:
  pid_t pid_ = -1;
  std::string errPath_;
};

}  // namespace testsupport
