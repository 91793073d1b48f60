#include "support/fake_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_close(int fd);
}

namespace testsupport {

namespace {

FakePpdev* plugged = nullptr;
int fakeFd = -1;  // a descriptor of /dev/null standing in for the device while it is open

}  // namespace

FakePpdev::FakePpdev(sim::Adapter& port, std::uint64_t accessNanos)
    : port_(port), accessNanos_(accessNanos), clock_(port) {
  plugged = this;
}

FakePpdev::~FakePpdev() { plugged = nullptr; }

int FakePpdev::ioctl(unsigned long request, void* argument) {
  auto failWith = [](int error) {
    errno = error;
    return -1;
  };
  if (interruptEveryCall_) {
    lastCallInterrupted_ = !lastCallInterrupted_;
    if (lastCallInterrupted_) return failWith(EINTR);
  }
  switch (request) {
    case PPEXCL: record("PPEXCL"); return claimed_ ? failWith(EINVAL) : 0;
    case PPCLAIM:
      record("PPCLAIM");
      if (refuseClaim_) return failWith(ENXIO);
      claimed_ = true;
      return 0;
    case PPRELEASE:
      record("PPRELEASE");
      claimed_ = false;
      return 0;
    case PPSETMODE:
      record("PPSETMODE " + std::to_string(*static_cast<int*>(argument)));
      return claimed_ ? 0 : failWith(EINVAL);
  }
  if (!claimed_) return failWith(EINVAL);
  if (transfersLeft_ == 0) return failWith(EIO);
  if (transfersLeft_ > 0) --transfersLeft_;
  auto* byte = static_cast<std::uint8_t*>(argument);
  port_.elapse(accessNanos_);
  const std::uint64_t now = port_.nowNanos();
  const std::uint64_t sinceWrite = now - lastWrite_;
  switch (request) {
    case PPWDATA:
      ++transfers_.dataWrites;
      if (written_) shortestWriteGap_ = std::min(shortestWriteGap_, sinceWrite);
      written_ = true;
      lastWrite_ = now;
      port_.writeData(*byte);
      return 0;
    case PPRDATA:
      ++transfers_.dataReads;
      *byte = port_.readData();
      return 0;
    case PPRSTATUS:
      ++transfers_.statusReads;
      if (written_) shortestReadDelay_ = std::min(shortestReadDelay_, sinceWrite);
      *byte = port_.readStatus();
      return 0;
  }
  return failWith(ENOTTY);
}

}  // namespace testsupport

using testsupport::FakePpdev;

extern "C" int __wrap_open(const char* path, int flags, ...) {
  int mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  if (std::strcmp(path, FakePpdev::kDeniedDevice) == 0) {
    errno = EACCES;
    return -1;
  }
  if (!testsupport::plugged || std::strcmp(path, FakePpdev::kDevice) != 0) return __real_open(path, flags, mode);
  if (testsupport::fakeFd >= 0) {
    errno = EBUSY;
    return -1;
  }
  testsupport::fakeFd = __real_open("/dev/null", O_RDWR | O_CLOEXEC);
  testsupport::plugged->record("open");
  return testsupport::fakeFd;
}

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (testsupport::plugged && fd == testsupport::fakeFd) return testsupport::plugged->ioctl(request, argument);
  return __real_ioctl(fd, request, argument);
}

extern "C" int __wrap_close(int fd) {
  if (fd >= 0 && fd == testsupport::fakeFd) {
    testsupport::fakeFd = -1;
    if (testsupport::plugged) testsupport::plugged->record("close");
  }
  return __real_close(fd);
}
