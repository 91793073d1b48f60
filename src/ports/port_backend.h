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

// The port of the host options, opened at its first access. Start-up touches
// the port only after the working-directory check, so an unusable directory
// is reported first and a run that cannot start claims no real port. A port
// that cannot be opened is then the fatal stop: the one-line reason of
// PortOpenError, exit code 2, before graphics open.
class DeferredPort final : public platform::ParallelPort {
 public:
  DeferredPort(host::HostOptions options, platform::Clock& clock);
  ~DeferredPort() override;

  void writeData(std::uint8_t value) override { opened().writeData(value); }
  std::uint8_t readData() override { return opened().readData(); }
  std::uint8_t readStatus() override { return opened().readStatus(); }
  void sampleStatus() override { opened().sampleStatus(); }
  void collectSamples(std::vector<std::uint8_t>& out) override { opened().collectSamples(out); }
  void flush() override { opened().flush(); }

 private:
  platform::ParallelPort& opened();

  host::HostOptions options_;
  platform::Clock& clock_;
  std::unique_ptr<PortBackend> backend_;
};

}  // namespace ports
