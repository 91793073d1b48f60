// The simulated two-socket adapter's row of the back-end table, which a build that
// leaves the back-end out keeps too.
#include "ports/port_driver.h"

namespace ports::sim {

extern const PortBackendDescription description{"sim", "the simulated two-socket adapter (the default)", ""};

}  // namespace ports::sim
