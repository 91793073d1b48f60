// A port that can tell the levels of its status lines at any moment without
// an access. A simulated device knows what its chips drive at every instant;
// a real port knows its input lines only through the reads the program makes,
// so it offers no monitor.
#pragma once

#include <cstdint>

namespace ports {

class StatusLineMonitor {
 public:
  virtual ~StatusLineMonitor() = default;
  // The status register as the lines show it now, an undriven line at its
  // pull-up level (1). It is not a port access: it changes nothing, neither
  // on the lines nor in the device.
  virtual std::uint8_t drivenStatus() = 0;
};

}  // namespace ports
