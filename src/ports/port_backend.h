// The port back-ends, in one table: the --port value of each, what --help
// says of it, its udev rule and what building it needs, and its driver; and
// the back-end that the port settings choose, with the VCD trace around it
// when one is asked for.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/port.h"
#include "ports/bitbang/wiring.h"
#include "ports/port_driver.h"
#include "ports/port_open_error.h"
#include "ports/port_settings.h"
#include "ports/sim/adapter.h"
#include "ports/trace/vcd_trace.h"

namespace ports {

// The directory of the simulated adapter's state: the settings' dir, or its default.
std::string simDirOf(const SimSettings& settings);

// A file that the back-end of the settings itself reads or writes, such as
// the simulated chips' files: no other file of the run may be the same file.
struct BackendFile {
  std::string role;  // "the chip file of socket 1"
  std::string path;
};
std::vector<BackendFile> backendFilesOf(const PortSettings& settings);

struct PortBackendEntry {
  std::string_view name;         // the --port value, or its part before ':'
  std::string_view form;         // the --port value as --help writes it
  std::string_view summary;      // what the back-end drives, in one line
  std::string_view udevRule;     // the rule of packaging/udev that gives a user the device; "" for none
  std::string_view buildSwitch;  // the CMake option that leaves it out when OFF; "" for one always built
  const PortDriver* driver;      // nullptr: this build left it out
  // Why this build has no driver ("library libftdi1 missing"); "" when it has one.
  std::string_view leftOutBecause;
};

// Every back-end, built or not, in the order --help and list --ports show them.
std::span<const PortBackendEntry> portBackends();
// The back-end of a --port value, built or not, by its name before ':' alone.
const PortBackendEntry* backendNamed(std::string_view port);
// The built back-end of a --port value; nullptr when the value names none,
// names one this build left out, or its argument does not fit.
const PortBackendEntry* backendOfPort(std::string_view port);
// Whether the settings' port is an adapter wired to the chip by hand, whose
// wiring --pins may change (a USB or GPIO device), not a board of fixed wiring.
bool portWiredByHand(const PortSettings& settings);
// The argument of a --port value: what follows "name:", or "".
std::string_view portArgument(std::string_view port);
// The wiring of the settings' port with their pins applied; throws
// WiringError with a one-line reason when the pins do not fit the back-end.
Wiring wiringOf(const PortSettings& settings);
// Every back-end with its wiring table, as prog93 list --ports prints it.
std::string describePorts();
// The lines of --help about the back-ends: one a back-end, saying the lines
// its wiring leaves out.
std::string portsHelp();

// A fault of a simulated socket, as --sim-fault names it after "S:".
struct SimFault {
  std::string_view name;  // "stuck-busy"
  std::string_view help;  // what it does, after "S:name: "
  bool sim::SocketConfig::*flag;
};
// Every fault the simulated adapter can show, in the order --help lists them.
std::span<const SimFault> simFaults();

// The simulated adapter's set-up from its settings (the directory created when missing).
sim::AdapterConfig simConfig(const SimSettings& settings);

class PortBackend {
 public:
  // Opens the port of the settings and their trace file; throws PortOpenError.
  PortBackend(const PortSettings& settings, platform::Clock& clock);
  ~PortBackend();

  platform::ParallelPort& port() { return trace_ ? *trace_ : *port_; }
  // Ends the trace and puts its file in place (VcdTrace::finish): nothing, or
  // the error of a file that could not be written. Call after the last access.
  std::optional<platform::Error> finishTrace() { return trace_ ? trace_->finish() : std::nullopt; }

 private:
  std::unique_ptr<platform::ParallelPort> port_;
  std::unique_ptr<VcdTrace> trace_;  // around port_ with a trace file
};

// The port of the settings, opened at its first access. Start-up touches the
// port only after the working-directory check, so an unusable directory is
// reported first and a run that cannot start claims no real port. A port
// that cannot be opened throws its PortOpenError from that first access.
class DeferredPort final : public platform::ParallelPort {
 public:
  DeferredPort(PortSettings settings, platform::Clock& clock);
  ~DeferredPort() override;

  void writeData(std::uint8_t value) override { opened().writeData(value); }
  std::uint8_t readData() override { return opened().readData(); }
  std::uint8_t readStatus() override { return opened().readStatus(); }
  void sampleStatus() override { opened().sampleStatus(); }
  void collectSamples(std::vector<std::uint8_t>& out) override { opened().collectSamples(out); }
  bool holdsAccessesBack() const override { return backend_ && backend_->port().holdsAccessesBack(); }
  // Nothing is held back before the port opens: a wait before then opens nothing.
  void flush() override {
    if (backend_) backend_->port().flush();
  }
  // Asked only once the program has written to the port, so it is open.
  std::vector<std::string> unwiredLines(std::uint8_t block) const override {
    return backend_ ? backend_->port().unwiredLines(block) : std::vector<std::string>{};
  }
  std::vector<std::string> timingViolations() const override {
    return backend_ ? backend_->port().timingViolations() : std::vector<std::string>{};
  }
  // As PortBackend::finishTrace; a port never opened has no trace.
  std::optional<platform::Error> finishTrace() { return backend_ ? backend_->finishTrace() : std::nullopt; }

 private:
  platform::ParallelPort& opened();

  PortSettings settings_;
  platform::Clock& clock_;
  std::unique_ptr<PortBackend> backend_;
};

}  // namespace ports
