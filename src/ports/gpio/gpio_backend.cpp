// The Linux GPIO driver in the back-end table: "gpio:CHIP".
#include "ports/gpio/gpio_port.h"
#include "ports/port_driver.h"

namespace ports {

namespace {

std::unique_ptr<platform::ParallelPort> openGpio(const PortRequest& request) {
  return std::make_unique<GpioPort>(request.settings.port, std::string(request.argument), request.wiring, request.clock,
                                    request.supply.limits);
}

// A GPIO controller has no wiring of its own: the pins give all of it.
constexpr Wiring kNothingWired{{{{kNotWired, kNotWired, kNotWired, kNotWired, kNotWired},
                                 {kNotWired, kNotWired, kNotWired, kNotWired, kNotWired}}}};

}  // namespace

// Its row of the back-end table takes the driver by this name.
namespace gpio {
extern const PortDriver driver{takesRequiredName, true, GpioPort::pinSet(), kNothingWired, openGpio};
}  // namespace gpio

}  // namespace ports
