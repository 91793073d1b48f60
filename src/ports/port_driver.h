// What one port back-end brings to the back-end table, defined beside its
// driver: which arguments it takes after its name, how it opens, its pins.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/port.h"
#include "ports/bitbang/wiring.h"
#include "ports/chip_supply.h"
#include "ports/port_settings.h"

namespace ports {

// What a back-end opens with.
struct PortRequest {
  const PortSettings& settings;
  std::string_view argument;  // what follows "name:"; empty when nothing does
  const Wiring& wiring;       // the default wiring with the settings' pins applied
  platform::Clock& clock;
  const ChipSupply& supply;  // the chips' lowest supply (--vcc), whose limits the lines keep
};

struct PortDriver {
  // Whether the back-end takes what follows its name: nothing when no ':'
  // follows it ("ch341a"), else the text after the ':' ("ch341a:2").
  bool (*takesArgument)(std::optional<std::string_view> argument);
  bool pinsApply;  // the pins may change the wiring (a bit-bang device)
  const PinSet& pinSet;
  Wiring defaultWiring;
  // Opens the device; throws PortOpenError naming it and the reason.
  std::unique_ptr<platform::ParallelPort> (*open)(const PortRequest& request);
  // A device that shifts bits with a clock of its own, whose rate the
  // settings' clockKhz sets: its default and highest rate; 0 for one
  // clocked by its port accesses.
  std::uint32_t defaultClockKhz = 0;
  std::uint32_t maxClockKhz = 0;
};

// What --help and list --ports say of one back-end, defined in its folder
// as <folder>::description beside its driver <folder>::driver; a build
// that leaves the back-end out keeps the description alone.
struct PortBackendDescription {
  std::string_view form;      // the --port value as --help writes it
  std::string_view summary;   // what the back-end drives, in one line
  std::string_view udevRule;  // the rule of packaging/udev that gives a user the device; "" for none
};

// The arguments that several back-ends take.
inline bool takesNoArgument(std::optional<std::string_view> argument) { return !argument; }
// "ppdev:/dev/parport0": a path or name that must be given.
inline bool takesRequiredName(std::optional<std::string_view> argument) { return argument && !argument->empty(); }
// "ftdi" or "ftdi:FT1ZK0PA": a name that may be left out, but not empty after ':'.
inline bool takesOptionalName(std::optional<std::string_view> argument) { return !argument || !argument->empty(); }

}  // namespace ports
