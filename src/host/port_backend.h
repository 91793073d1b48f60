// The port back-end the host options choose: the simulated adapter or a real
// port, with the VCD trace around it when one is asked for.
#pragma once

#include <memory>
#include <stdexcept>

#include "host/options.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "sim/adapter.h"

namespace host {

// The port cannot be opened; what() is the one-line reason.
struct PortOpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The simulated adapter's set-up from --sim-chips, --sim-fault, --sim-write-us
// and --sim-dir (the directory created when missing).
sim::AdapterConfig simConfig(const HostOptions& options);

class PortBackend {
 public:
  // Opens the port of --port and the file of --trace; throws PortOpenError.
  PortBackend(const HostOptions& options, platform::Clock& clock);
  ~PortBackend();

  platform::ParallelPort& port() { return trace_ ? *trace_ : *port_; }

 private:
  std::unique_ptr<platform::ParallelPort> port_;
  std::unique_ptr<platform::ParallelPort> trace_;  // around port_ with --trace
};

}  // namespace host
