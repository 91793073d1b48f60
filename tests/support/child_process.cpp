#include "support/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace testsupport {

namespace {

std::string slurpAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  ::unlink(path.c_str());
  return text;
}

// The descriptor the program gets as fd, made in the test: -1 for none. A
// captured stream's file name goes to capturePath.
int prepare(Stream stream, std::string& capturePath, int& feedEnd) {
  switch (stream) {
    case Stream::Captured: {
      char pattern[] = "/tmp/prog93-child-XXXXXX";
      const int fd = ::mkostemp(pattern, O_CLOEXEC);
      capturePath = pattern;
      return fd;
    }
    case Stream::Closed:
      return -1;
    case Stream::BrokenPipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
      ::close(ends[0]);
      return ends[1];
    }
    case Stream::Fed: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
      feedEnd = ends[1];
      return ends[0];
    }
    case Stream::Empty:
      return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  return -1;
}

}  // namespace

ChildResult runChild(const ChildSetup& setup) {
  std::vector<std::string> text{PROG93_BINARY};
  text.insert(text.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& arg : text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::string capture[3];
  int feedEnd = -1;
  const int fds[3] = {prepare(setup.in, capture[0], feedEnd), prepare(setup.out, capture[1], feedEnd),
                      prepare(setup.err, capture[2], feedEnd)};

  // Feeding a program that has ended fails as a write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t child = ::fork();
  if (child == 0) {
    // Moved out of the way first, so that dup2 onto 0..2 clobbers none of them.
    int high[3];
    for (int i = 0; i < 3; ++i) high[i] = fds[i] >= 0 ? ::fcntl(fds[i], F_DUPFD_CLOEXEC, 10) : -1;
    for (int i = 0; i < 3; ++i) {
      if (high[i] >= 0)
        ::dup2(high[i], i);
      else
        ::close(i);
    }
    if (::chdir(setup.dir.c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);  // the test ignores it, and an ignored signal stays so across exec
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  for (const int fd : fds)
    if (fd >= 0) ::close(fd);
  if (setup.whileRunning) setup.whileRunning(feedEnd, child);
  if (feedEnd >= 0) ::close(feedEnd);

  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ChildResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakRssKilobytes = usage.ru_maxrss;
  if (!capture[1].empty()) result.out = slurpAndRemove(capture[1]);
  if (!capture[2].empty()) result.err = slurpAndRemove(capture[2]);
  return result;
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
