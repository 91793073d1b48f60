#include "ports/ppdev/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

constexpr const char* kHeldElsewhere = "another driver, for example lp, or another program holds the port";

std::string reasonOf(int error) {
  std::string reason = std::strerror(error);
  if (error == EACCES || error == EPERM) reason += " (the user must be in the lp group)";
  if (error == EBUSY) reason += std::string(" (") + kHeldElsewhere + ")";
  return reason;
}

// A claim waits for the port, and any call may be cut short by a signal
// before it did anything: such a call is made again.
int ioctlRetrying(int fd, unsigned long request, void* argument = nullptr) {
  int result = 0;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

PpdevPort::PpdevPort(std::string device, platform::Clock& clock, const LineLimits& limits)
    : device_(std::move(device)), pacer_(clock, limits) {
  fd_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw PortOpenError("cannot open port " + device_ + ": " + reasonOf(errno));
  int mode = IEEE1284_MODE_COMPAT;
  const char* step = "claim";
  bool ready = ioctlRetrying(fd_, PPEXCL) == 0 && ioctlRetrying(fd_, PPCLAIM) == 0;
  if (ready) {
    claimed_ = true;
    step = "set compatibility mode on";
    ready = ioctlRetrying(fd_, PPSETMODE, &mode) == 0;
  }
  if (!ready) {
    const int error = errno;
    if (claimed_) ioctlRetrying(fd_, PPRELEASE);
    ::close(fd_);
    // ppdev joins the port at the first claim, and the kernel refuses an
    // exclusive join beside a driver or program already there with ENXIO.
    const std::string reason = !claimed_ && error == ENXIO ? kHeldElsewhere : reasonOf(error);
    throw PortOpenError(std::string("cannot ") + step + " port " + device_ + ": " + reason);
  }
}

PpdevPort::~PpdevPort() {
  if (claimed_) ioctlRetrying(fd_, PPRELEASE);
  ::close(fd_);
}

void PpdevPort::transfer(unsigned long request, std::uint8_t* value) {
  if (failed_) return;
  if (ioctlRetrying(fd_, request, value) == 0) return;
  failed_ = true;
  throw platform::Error("port " + device_ + " stopped answering: " + std::strerror(errno));
}

void PpdevPort::writeData(std::uint8_t value) {
  pacer_.awaitPace();
  transfer(PPWDATA, &value);
  pacer_.changed();
  dataLatch_ = value;
}

// The data lines show what was last written, so the port is read only for
// the levels it had before this program's first write.
std::uint8_t PpdevPort::readData() {
  if (!dataLatch_) {
    std::uint8_t value = 0;
    transfer(PPRDATA, &value);
    if (failed_) return value;
    dataLatch_ = value;
  }
  return *dataLatch_;
}

std::uint8_t PpdevPort::readStatus() {
  std::uint8_t value = 0;
  pacer_.awaitPace();
  transfer(PPRSTATUS, &value);
  return value;
}

}  // namespace ports
