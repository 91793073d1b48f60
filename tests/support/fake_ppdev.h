// A parallel-port device that exists only inside the test executable: open,
// ioctl and close of its path are answered (the test binary is linked with
// these calls wrapped) from a port plugged into it, usually the simulated
// adapter. Every other path goes to the system as usual.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "ports/sim/adapter.h"
#include "support/timeline_clock.h"

namespace testsupport {

class FakePpdev {
 public:
  static constexpr const char* kDevice = "/dev/prog93-fake-parport";
  // Opening this one fails as for a user outside the lp group.
  static constexpr const char* kDeniedDevice = "/dev/prog93-fake-parport-denied";

  // One register access of a parallel port on the ISA bus, which is what the
  // PC's port hardware still emulates: about 1 us, whatever the ioctl costs.
  static constexpr std::uint64_t kRegisterAccessNanos = 1000;

  // Answers for kDevice from port while the object lives, each data transfer
  // taking accessNanos on its timeline (a faster port than ISA's for less).
  explicit FakePpdev(sim::Adapter& port, std::uint64_t accessNanos = kRegisterAccessNanos);
  ~FakePpdev();
  FakePpdev(const FakePpdev&) = delete;
  FakePpdev& operator=(const FakePpdev&) = delete;

  // Everything but the data transfers, in order: "open", "PPEXCL",
  // "PPCLAIM", "PPSETMODE <mode>", "PPRELEASE", "close".
  const std::vector<std::string>& calls() const { return calls_; }
  // The data transfers made, by kind (PPWDATA, PPRDATA, PPRSTATUS), each one ioctl.
  struct Transfers {
    long dataWrites = 0;
    long dataReads = 0;
    long statusReads = 0;
    long total() const { return dataWrites + dataReads + statusReads; }
  };
  const Transfers& transfers() const { return transfers_; }
  void resetTransfers() { transfers_ = {}; }
  // PPCLAIM fails as the kernel fails it for a port another driver or
  // program holds: ppdev cannot join the port exclusively (ENXIO).
  void refuseClaim() { refuseClaim_ = true; }
  // After count more data transfers, every one fails as for a vanished port.
  void failAfter(int count) { transfersLeft_ = count; }
  // From now on a signal cuts every ioctl call short once (EINTR) before it
  // does anything; the call made again goes through. Cut calls are not
  // recorded.
  void interruptEveryCallOnce() { interruptEveryCall_ = true; }

  // The port's timeline as a clock, for the back-end to be paced by: its
  // waits pass there, so the chip model judges them.
  platform::Clock& clock() { return clock_; }
  // The shortest time on the timeline between two data writes, and from a
  // data write to the next status read.
  std::uint64_t shortestWriteGapNanos() const { return shortestWriteGap_; }
  std::uint64_t shortestReadDelayNanos() const { return shortestReadDelay_; }

  // Called from the wrapped system calls.
  int ioctl(unsigned long request, void* argument);
  void record(std::string call) { calls_.push_back(std::move(call)); }

 private:
  sim::Adapter& port_;
  const std::uint64_t accessNanos_;
  DeviceTimelineClock clock_;
  std::uint64_t lastWrite_ = 0;
  bool written_ = false;
  std::uint64_t shortestWriteGap_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t shortestReadDelay_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::string> calls_;
  Transfers transfers_;
  bool claimed_ = false;
  bool refuseClaim_ = false;
  int transfersLeft_ = -1;  // negative: no failure planned
  bool interruptEveryCall_ = false;
  bool lastCallInterrupted_ = false;
};

}  // namespace testsupport
