#include "ports/port_backend.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ports/sim/chip_store.h"
#include "ports/trace/vcd_trace.h"

namespace ports {

namespace {

std::string defaultSimDir() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') return std::string(state) + "/prog93";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/state/prog93";
}

// The lines of the wired sockets that a wiring leaves out, as --help says them.
std::string linesLeftOut(const Wiring& wiring) {
  std::string text;
  for (std::size_t socket = 0; socket < kSocketCount; ++socket) {
    if (!wiring.wired(socket, Line::Cs)) continue;
    if (!wiring.wired(socket, Line::Org))
      text += (text.empty() ? "; " : ", ") + wireName(socket, Line::Org) +
              " not wired (the board fixes the organisation; --pins " + wireName(socket, Line::Org) + "=PIN wires it)";
  }
  return text;
}

// The lowest pin that can be an output and that the default wiring leaves
// free: where --pins could put ORG, for the example of list --ports.
std::string freeOutputPin(const PortDriver& driver) {
  for (int pin = 0; pin < kMaxPins; ++pin) {
    bool used = false;
    for (const auto& socket : driver.defaultWiring.pins)
      for (const int wired : socket) used |= wired == pin;
    if (!used && driver.pinSet.canOutput(pin)) return driver.pinSet.nameOfPin(pin);
  }
  return "PIN";
}

std::string notBuilt(const PortBackendEntry& entry) { return "not built: " + std::string(entry.leftOutBecause); }

Wiring wiringOf(const PortBackendEntry& entry, const std::string& pins) {
  const PortDriver& driver = *entry.driver;
  if (pins.empty()) return driver.defaultWiring;
  if (!driver.pinsApply)
    throw WiringError("the wiring of --port " + std::string(entry.name) +
                      " is the adapter's own; --pins applies to USB and GPIO programmers");
  return applyPins(driver.defaultWiring, pins, driver.pinSet);
}

}  // namespace

std::string simDirOf(const SimSettings& settings) { return settings.dir.empty() ? defaultSimDir() : settings.dir; }

std::vector<BackendFile> backendFilesOf(const PortSettings& settings) {
  const PortBackendEntry* backend = backendOfPort(settings.port);
  if (!backend || backend->name != "sim") return {};
  const std::string dir = simDirOf(settings.sim);
  std::vector<BackendFile> files;
  for (int socket = 1; socket <= 2; ++socket)
    files.push_back({"the chip file of socket " + std::to_string(socket), sim::chipFilePath(dir, socket)});
  return files;
}

std::string_view portArgument(std::string_view port) {
  const std::size_t colon = port.find(':');
  return colon == std::string_view::npos ? std::string_view() : port.substr(colon + 1);
}

const PortBackendEntry* backendNamed(std::string_view port) {
  const std::string_view name = port.substr(0, port.find(':'));
  for (const PortBackendEntry& entry : portBackends())
    if (entry.name == name) return &entry;
  return nullptr;
}

const PortBackendEntry* backendOfPort(std::string_view port) {
  const PortBackendEntry* entry = backendNamed(port);
  if (!entry || !entry->driver) return nullptr;
  const bool hasArgument = port.find(':') != std::string_view::npos;
  return entry->driver->takesArgument(hasArgument ? std::optional(portArgument(port)) : std::nullopt) ? entry : nullptr;
}

bool portWiredByHand(const PortSettings& settings) {
  const PortBackendEntry* entry = backendOfPort(settings.port);
  return entry && entry->driver->pinsApply;
}

Wiring wiringOf(const PortSettings& settings) {
  const PortBackendEntry* entry = backendOfPort(settings.port);
  if (!entry) throw WiringError("--port " + settings.port + " names no port");
  return wiringOf(*entry, settings.pins);
}

std::string describePorts() {
  std::string text;
  for (const PortBackendEntry& entry : portBackends()) {
    text += "--port " + std::string(entry.form) + ": ";
    if (!entry.driver) {
      text += notBuilt(entry) + "\n";
      continue;
    }
    text += std::string(entry.summary) + "\n";
    const std::string table = describeWiring(entry.driver->defaultWiring, entry.driver->pinSet);
    for (std::size_t start = 0; start < table.size();) {
      const std::size_t end = table.find('\n', start);
      text += "  " + table.substr(start, end - start + 1);
      start = end + 1;
    }
    text += entry.driver->pinsApply
                ? "  --pins NAME=PIN,... changes it (for example --pins org1=" + freeOutputPin(*entry.driver) + ")\n"
                : "  fixed by the adapter\n";
  }
  return text;
}

std::string portsHelp() {
  std::string text = "Ports ('prog93 list --ports' shows their wiring):\n";
  for (const PortBackendEntry& entry : portBackends())
    text += "  --port " + std::string(entry.form) + ": " +
            (entry.driver ? std::string(entry.summary) + linesLeftOut(entry.driver->defaultWiring) : notBuilt(entry)) +
            "\n";
  return text;
}

std::span<const SimFault> simFaults() {
  static constexpr SimFault kFaults[] = {
      {"stuck-busy", "simulated socket S never signals ready", &sim::SocketConfig::stuckBusy},
      {"flaky-bit", "now and then a bit read from socket S is wrong", &sim::SocketConfig::flakyBit},
      {"do-low", "the board holds socket S's DO low, as a short to ground would", &sim::SocketConfig::doHeldLow},
  };
  return kFaults;
}

sim::AdapterConfig simConfig(const SimSettings& settings) {
  sim::AdapterConfig config;
  const std::size_t comma = settings.chips.find(',');
  config.sockets[0].model = sim::chipModelOfName(settings.chips.substr(0, comma));
  config.sockets[1].model = sim::chipModelOfName(settings.chips.substr(comma + 1));
  for (const std::string& fault : settings.faults) {
    sim::SocketConfig& socket = config.sockets[fault[0] == '2' ? 1 : 0];
    for (const SimFault& known : simFaults())
      if (fault.substr(2) == known.name) socket.*known.flag = true;
  }
  config.writeMicros = settings.writeMicros;
  config.accessNanos = settings.accessNanos;
  if (const sim::SupplyTiming* supply = sim::supplyOfVolts(settings.vcc)) config.supply = supply->supply;
  config.dir = simDirOf(settings);
  std::error_code failure;
  std::filesystem::create_directories(config.dir, failure);
  if (failure) throw PortOpenError("cannot create " + config.dir + ": " + failure.message());
  return config;
}

PortBackend::PortBackend(const PortSettings& settings, platform::Clock& clock) {
  const PortBackendEntry* entry = backendOfPort(settings.port);
  if (!entry) throw PortOpenError("--port " + settings.port + " names no port");
  Wiring wiring;
  try {
    wiring = wiringOf(*entry, settings.pins);
  } catch (const WiringError& error) {
    throw PortOpenError(std::string("--pins: ") + error.what());
  }
  const ChipSupply* supply = chipSupplyOfVolts(settings.vcc);
  if (!supply) throw PortOpenError("--vcc " + settings.vcc + " names no supply");
  port_ = entry->driver->open({settings, portArgument(settings.port), wiring, clock, *supply});
  // Only the simulator knows what its chips drive on DO; a real port's DO is
  // known from its reads alone.
  if (!settings.traceFile.empty())
    trace_ = std::make_unique<VcdTrace>(*port_, settings.traceFile, dynamic_cast<StatusLineMonitor*>(port_.get()));
}

PortBackend::~PortBackend() = default;

DeferredPort::DeferredPort(PortSettings settings, platform::Clock& clock)
    : settings_(std::move(settings)), clock_(clock) {}

DeferredPort::~DeferredPort() = default;

platform::ParallelPort& DeferredPort::opened() {
  if (!backend_) backend_ = std::make_unique<PortBackend>(settings_, clock_);
  return backend_->port();
}

}  // namespace ports
