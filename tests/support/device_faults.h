// The rows of device faults that each back-end's test folder gives: its
// device absent when the program starts, and its device failing in the
// middle of a run. tests/ports/device_faults_test.cpp runs every row given.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ports/sim/adapter.h"

namespace testsupport {

// No device when the program starts: the built program with the real
// libraries, on this machine, which has none of these devices.
struct NoDeviceCase {
  const char* name;
  std::vector<std::string> portArgs;
  const char* report;  // after "prog93: " (and the subcommand's name in a batch run)
  // A USB back-end on a machine whose USB cannot be used at all reports that
  // in its place, with the USB library's reason: the line then names this.
  const char* namedWithoutUsb;
};

inline void PrintTo(const NoDeviceCase& row, std::ostream* out) { *out << row.name; }

// The back-end open on a fake device that is about to fail.
struct FailingDevice {
  std::unique_ptr<platform::ParallelPort> port;
  std::function<long()> traffic;   // what has reached the device so far
  std::function<bool()> released;  // no longer held: the device is free for other programs
  std::shared_ptr<void> fake;      // kept while the checks above may ask it
};

using PlugIn = std::function<FailingDevice(sim::Adapter& adapter)>;

struct FaultCase {
  const char* name;
  PlugIn plugIn;
  int socket;  // one the back-end's default wiring has
  // The one line of the fatal stop; a # stands for a number, the sizes of
  // the transfer that failed, which differ between a word read and a
  // whole-chip read.
  std::string report;
};

inline void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

// Of each back-end: its fake device plugged in, the back-end opened on it,
// what of the program's traffic reached the fake, and whether the fake is
// free again. Each back-end's test folder gives its own.
template <typename Fake>
struct BackEnd;

// The back-end of this fake, the fault armed once it is open.
template <typename Fake>
PlugIn failing(std::function<void(Fake&)> arm) {
  return [arm](sim::Adapter& adapter) {
    std::shared_ptr<Fake> fake = BackEnd<Fake>::plugIn(adapter);
    FailingDevice device{BackEnd<Fake>::open(*fake), [fake] { return BackEnd<Fake>::traffic(*fake); },
                         [fake] { return BackEnd<Fake>::released(*fake); }, fake};
    arm(*fake);
    return device;
  };
}

// Every row given so far, in the order the test program's files were linked.
std::vector<NoDeviceCase>& noDeviceCases();
std::vector<FaultCase>& faultCases();

// A back-end's rows, given once by a constant of its test folder.
struct DeviceFaultRows {
  DeviceFaultRows(std::vector<NoDeviceCase> absent, std::vector<FaultCase> failing);
};

}  // namespace testsupport
