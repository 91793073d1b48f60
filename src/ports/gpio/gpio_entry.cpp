// The Linux GPIO controller's row of the back-end table, which a build that
// leaves the back-end out keeps too.
#include "ports/port_driver.h"

namespace ports::gpio {

extern const PortBackendDescription description{
    "gpio:CHIP",
    "lines of a Linux GPIO controller (CHIP: gpiochip0, its path, number or label), no default wiring: give it "
    "with --pins",
    ""};

}  // namespace ports::gpio
