// The CH341A driver in the back-end table: "ch341a" or "ch341a:N", the Nth
// such programmer attached, from 1.
#include <charconv>

#include "ports/ch341a/ch341a_port.h"
#include "ports/port_driver.h"

namespace ports {

namespace {

// N of "ch341a:N": a decimal from 1; 0 when it is none.
int indexOf(std::string_view argument) {
  int index = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), index);
  if (error != std::errc() || end != argument.data() + argument.size() || index < 1) return 0;
  return index;
}

bool takesIndex(std::optional<std::string_view> argument) { return !argument || indexOf(*argument) != 0; }

std::unique_ptr<platform::ParallelPort> openCh341a(const PortRequest& request) {
  return std::make_unique<Ch341aPort>(request.argument.empty() ? 1 : indexOf(request.argument), request.wiring,
                                      request.supply.limits);
}

}  // namespace

// Its row of the back-end table takes the driver by this name.
namespace ch341a {
extern const PortDriver driver{takesIndex, true, Ch341aPort::pinSet(), Ch341aPort::defaultWiring(), openCh341a};
}  // namespace ch341a

}  // namespace ports
