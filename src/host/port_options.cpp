#include "host/port_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#include "batch/batch_report.h"
#include "host/option_rules.h"
#include "platform/text.h"
#include "ports/port_backend.h"
#include "ports/sim/datasheet.h"

namespace host {

namespace {

// "sim, ppdev:/dev/parportN, ... or gpio:CHIP": the --port values of the
// back-ends this build has.
std::string portForms() {
  std::vector<std::string> forms;
  for (const ports::PortBackendEntry& backend : ports::portBackends())
    if (backend.driver) forms.emplace_back(backend.form);
  return platform::alternativesText(forms);
}

// A --port value: its back-end's name in any letter case, then what follows it.
std::string checkPort(std::string& value) {
  const std::size_t colon = value.find(':');
  const std::string canonical =
      platform::lowerCase(value.substr(0, colon)) + (colon == std::string::npos ? std::string() : value.substr(colon));
  if (const ports::PortBackendEntry* known = ports::backendNamed(canonical); known && !known->driver)
    return "--port " + value + ": this build has no " + std::string(known->name) + " back-end (" +
           std::string(known->leftOutBecause) + "); give " + portForms();
  if (!ports::backendOfPort(canonical)) return "--port " + value + " is not a port; give " + portForms();
  value = canonical;
  return {};
}

// The back-ends of this build with a clock of their own, which --clock-khz sets.
std::vector<const ports::PortBackendEntry*> ownClockBackends() {
  std::vector<const ports::PortBackendEntry*> backends;
  for (const ports::PortBackendEntry& backend : ports::portBackends())
    if (backend.driver && backend.driver->maxClockKhz != 0) backends.push_back(&backend);
  return backends;
}

std::string ownClockNames() {
  std::vector<std::string> names;
  for (const ports::PortBackendEntry* backend : ownClockBackends()) names.emplace_back(backend->name);
  return names.empty() ? "none in this build" : platform::alternativesText(names);
}

std::string clockHelp() {
  const auto backends = ownClockBackends();
  if (backends.empty()) return "The CLK rate in kHz of a programmer with a clock of its own (none in this build)";
  return "The CLK rate in kHz of a programmer with a clock of its own (" + ownClockNames() + "; default " +
         std::to_string(backends.front()->driver->defaultClockKhz) +
         ", safe for chips at 1.8 V, and faster as --vcc allows)";
}

// "1.8, 2.5 or 5": the supplies whose limits the back-ends know.
std::string supplyNames() {
  std::vector<std::string> names;
  for (const ports::ChipSupply& supply : ports::chipSupplies()) names.emplace_back(supply.volts);
  return platform::alternativesText(names);
}

std::string vccHelp() {
  std::vector<std::string> rows;
  for (const ports::ChipSupply& supply : ports::chipSupplies())
    rows.push_back(std::string(supply.volts) + " for " + std::string(supply.covers));
  return "The lowest supply voltage the chips run at, whose datasheet timing a real programmer's lines keep "
         "with half as much again in hand: " +
         platform::alternativesText(rows) + " (default " + std::string(ports::slowestChipSupply().volts) +
         ", safe for any); a higher one makes a run faster";
}

long highestClockKhz() {
  std::uint32_t highest = 1;
  for (const ports::PortBackendEntry* backend : ownClockBackends())
    highest = std::max(highest, backend->driver->maxClockKhz);
  return highest;
}

std::string simChipNames() {
  std::string names;
  for (const sim::ChipModel& model : sim::chipModels()) names += std::string(model.name) + ", ";
  return names + "none";
}

// "1.8, 2.5 or 5": the supplies of the simulated chips' timing table.
std::string simSupplyNames() {
  std::string names;
  const auto supplies = sim::supplyTimings();
  for (std::size_t i = 0; i < supplies.size(); ++i)
    names += (i == 0 ? "" : i + 1 == supplies.size() ? " or " : ", ") + std::string(supplies[i].volts);
  return names;
}

// "S:stuck-busy, S:flaky-bit or S:do-low".
std::string simFaultNames() {
  std::vector<std::string> names;
  for (const ports::SimFault& fault : ports::simFaults()) names.push_back("S:" + std::string(fault.name));
  return platform::alternativesText(names);
}

std::string simFaultHelp() {
  std::string help;
  for (const ports::SimFault& fault : ports::simFaults())
    help += "S:" + std::string(fault.name) + ": " + std::string(fault.help) + "; ";
  return help.substr(0, help.size() - 2) + " (S is 1 or 2; may be given more than once)";
}

std::string checkSimChips(std::string& value) {
  const std::size_t comma = value.find(',');
  const auto canonical = [](const std::string& chip) -> std::optional<std::string> {
    if (platform::lowerCase(chip) == "none") return "none";
    if (const sim::ChipModel* model = sim::chipModelOfName(chip)) return std::string(model->name);
    return std::nullopt;
  };
  if (comma != std::string::npos) {
    const std::optional<std::string> first = canonical(value.substr(0, comma));
    const std::optional<std::string> second = canonical(value.substr(comma + 1));
    if (first && second) {
      value = *first + "," + *second;
      return {};
    }
  }
  return "--sim-chips " + value + " does not name the chips of both sockets; give A,B, each one of " + simChipNames();
}

}  // namespace

void addPortOptions(CLI::App& app, ports::PortSettings& settings) {
  const std::string group = kPortOptionGroup;
  ports::SimSettings& sim = settings.sim;
  app.add_option("--port", settings.port,
                 "The programmer: " + portForms() +
                     " (the list below says what each is); 'prog93 list --ports' "
                     "shows each one's wiring")
      ->type_name("PORT")
      ->transform(rule(checkPort))
      ->group(group);
  app.add_option("--pins", settings.pins,
                 "The wiring of a USB or GPIO programmer, as NAME=PIN,...: NAME one of cs1 clk1 di1 org1 do1 cs2 "
                 "clk2 di2 org2 do2, PIN a pin of the device or none")
      ->type_name("NAME=PIN,...")
      ->group(group);
  app.add_option("--clock-khz", settings.clockKhz, clockHelp())
      ->type_name("N")
      ->transform(wholeNumber("--clock-khz", 1, highestClockKhz(), "a clock rate"))
      ->group(group);
  app.add_option("--vcc", settings.vcc, vccHelp())
      ->type_name("V")
      ->transform(rule([](std::string& value) -> std::string {
        if (ports::chipSupplyOfVolts(value)) return {};
        return "--vcc " + value + " is not a supply the programmer knows the chips' timing of; give " + supplyNames();
      }))
      ->group(group);
  app.add_option("--sim-dir", sim.dir,
                 "Where the simulated chips keep their contents (default $XDG_STATE_HOME/prog93, else "
                 "~/.local/state/prog93)")
      ->type_name("DIR")
      ->group(group);
  app.add_option("--sim-chips", sim.chips,
                 "Simulated chips in socket 1 and 2, any letter case: " + simChipNames() + " (default 93C46,93C66)")
      ->type_name("A,B")
      ->transform(rule(checkSimChips))
      ->group(group);
  app.add_option("--sim-write-us", sim.writeMicros,
                 "Simulated write cycle of WRITE and ERASE in microseconds (default 3000)")
      ->type_name("N")
      ->transform(wholeNumber("--sim-write-us", 0, 10'000'000, "a write cycle"))
      ->group(group);
  app.add_option("--sim-access-ns", sim.accessNanos,
                 "Time of one port access on the simulated adapter in nanoseconds, on which its chips keep their "
                 "datasheet timing (default 1000, an ISA-bus parallel port)")
      ->type_name("N")
      ->transform(wholeNumber("--sim-access-ns", 1, 1'000'000'000, "an access time"))
      ->group(group);
  app.add_option("--sim-vcc", sim.vcc,
                 "Supply of the simulated chips in volts, " + simSupplyNames() +
                     ": which datasheet timing they hold the program to (default 5)")
      ->type_name("V")
      ->transform(rule([](std::string& value) -> std::string {
        if (sim::supplyOfVolts(value)) return {};
        return "--sim-vcc " + value + " is not a supply of the simulated chips; give " + simSupplyNames();
      }))
      ->group(group);
  app.add_option("--sim-fault", sim.faults, simFaultHelp())
      ->type_name("S:FAULT")
      ->allow_extra_args(false)
      ->transform(rule([](std::string& value) -> std::string {
        const std::string wanted = platform::lowerCase(value);
        for (const ports::SimFault& fault : ports::simFaults())
          for (const char* socket : {"1:", "2:"})
            if (wanted == socket + std::string(fault.name)) {
              value = wanted;
              return {};
            }
        return "--sim-fault " + value + " is not a fault; give " + simFaultNames() + ", S being 1 or 2";
      }))
      ->group(group);
  app.add_option("--sim-fresh", sim.fresh,
                 "Start simulated socket S afresh: an erased chip of its --sim-chips type in place of what its file "
                 "held (S is 1 or 2; may be given more than once)")
      ->type_name("S")
      ->allow_extra_args(false)
      ->transform(wholeNumber("--sim-fresh", 1, 2, "a socket"))
      ->group(group);
  app.add_option("--trace", settings.traceFile, "Write every port access to FILE as a VCD waveform")
      ->type_name("FILE")
      ->group(group);
}

std::vector<std::string> portOptionNames() {
  CLI::App registered;
  ports::PortSettings unused;
  addPortOptions(registered, unused);
  std::vector<std::string> names;
  for (const CLI::Option* option : registered.get_options())
    if (option->get_group() == kPortOptionGroup) names.push_back(option->get_name());
  return names;
}

void checkPortSettings(const ports::PortSettings& settings) {
  try {
    ports::wiringOf(settings);
  } catch (const ports::WiringError& error) {
    throw batch::UsageError("--pins " + settings.pins + ": " + error.what());
  }
  const ports::PortBackendEntry* backend = ports::backendOfPort(settings.port);
  if (settings.clockKhz != 0 && backend && backend->driver->maxClockKhz == 0)
    throw batch::UsageError("--clock-khz applies to a programmer with a clock of its own (" + ownClockNames() +
                            "); --port " + settings.port + " clocks the chip by its port accesses");
}

}  // namespace host
