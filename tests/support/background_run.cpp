#include "support/background_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace testsupport {

BackgroundRun::BackgroundRun(const std::string& dir, const std::vector<std::string>& args) {
  char errPattern[] = "/tmp/prog93-bg-err-XXXXXX";
  const int errFd = ::mkstemp(errPattern);
  if (errFd < 0) throw std::runtime_error("cannot make a file for standard error");
  errPath_ = errPattern;
  std::vector<std::string> text{PROG93_BINARY};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(errFd, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(errFd);
}

BackgroundRun::~BackgroundRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::unlink(errPath_.c_str());
}

void BackgroundRun::kill(int signal) { ::kill(pid_, signal); }

BackgroundRun::Ending BackgroundRun::wait(int timeoutSeconds) {
  Ending ending;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  rusage usage {};
  while (::wait4(pid_, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ending.timedOut = true;
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  ending.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ending.peakKib = usage.ru_maxrss;
  std::ifstream in(errPath_, std::ios::binary);
  ending.err.assign(std::istreambuf_iterator<char>(in), {});
  return ending;
}

}  // namespace testsupport
