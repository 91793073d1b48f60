#include "ports/port_backend.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/program_exit.h"
#include "ports/ppdev/ppdev_port.h"
#include "ports/trace/vcd_trace.h"

namespace ports {

namespace {

std::string defaultSimDir() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return std::string(state) + "/prog93";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/state/prog93";
}

}  // namespace

std::string simDirOf(const host::HostOptions& options) {
  return options.simDir.empty() ? defaultSimDir() : options.simDir;
}

sim::AdapterConfig simConfig(const host::HostOptions& options) {
  sim::AdapterConfig config;
  const std::size_t comma = options.simChips.find(',');
  config.sockets[0].model = sim::chipModelOfName(options.simChips.substr(0, comma));
  config.sockets[1].model = sim::chipModelOfName(options.simChips.substr(comma + 1));
  for (const std::string& fault : options.simFaults) {
    sim::SocketConfig& socket = config.sockets[fault[0] == '2' ? 1 : 0];
    if (fault.ends_with(":flaky-bit"))
      socket.flakyBit = true;
    else
      socket.stuckBusy = true;
  }
  config.writeMicros = options.simWriteMicros;
  config.dir = simDirOf(options);
  std::error_code failure;
  std::filesystem::create_directories(config.dir, failure);
  if (failure) throw PortOpenError("cannot create " + config.dir + ": " + failure.message());
  return config;
}

PortBackend::PortBackend(const host::HostOptions& options, platform::Clock& clock) {
  constexpr std::string_view kPpdev = "ppdev:";
  try {
    StatusLineMonitor* driven = nullptr;  // a real port's DO is known only from its reads
    if (options.port.starts_with(kPpdev)) {
      port_ = std::make_unique<PpdevPort>(options.port.substr(kPpdev.size()));
    } else {
      auto adapter = std::make_unique<sim::Adapter>(simConfig(options), clock);
      driven = adapter.get();
      port_ = std::move(adapter);
    }
    if (!options.traceFile.empty()) trace_ = std::make_unique<ports::VcdTrace>(*port_, options.traceFile, driven);
  } catch (const sim::SetupError& error) {
    throw PortOpenError(error.what());
  }
}

PortBackend::~PortBackend() = default;

DeferredPort::DeferredPort(host::HostOptions options, platform::Clock& clock)
    : options_(std::move(options)), clock_(clock) {}

DeferredPort::~DeferredPort() = default;

platform::ParallelPort& DeferredPort::opened() {
  if (!backend_) {
    try {
      backend_ = std::make_unique<PortBackend>(options_, clock_);
    } catch (const PortOpenError& error) {
      platform::fatalStop(error.what());
    }
  }
  return backend_->port();
}

}  // namespace ports
