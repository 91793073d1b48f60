// The port back-end the host options choose: the simulated adapter or a real
// port, with the VCD trace around it when one is asked for.
#pragma once

#include <memory>
#include "host/options.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "ports/port_open_error.h"
#include "ports/sim/adapter.h"

namespace ports {

// The directory of the simulated adapter's state: --sim-dir, or its default.
std::string simDirOf(const host::HostOptions& options);

// The simulated adapter's set-up from --sim-chips, --sim-fault, --sim-write-us
// and --sim-dir (the directory created when missing).
sim::AdapterConfig simConfig(const host::HostOptions& options);

class PortBackend {
 public:
  // Opens the port of --port and the file of --trace; throws PortOpenError.
  PortBackend(const host::HostOptions& options, platform::Clock& clock);
  ~PortBackend();

  platform::ParallelPort& port() { return trace_ ? *trace_ : *port_; }

 private:
  std::unique_ptr<platform::ParallelPort> port_;
  std::unique_ptr<platform::ParallelPort> trace_;  // around port_ with --trace
};

}  // namespace ports
