// The two-socket adapter on a parallel port's row of the back-end table, which a build that
// leaves the back-end out keeps too.
#include "ports/port_driver.h"

namespace ports::ppdev {

extern const PortBackendDescription description{"ppdev:/dev/parportN",
                                                "the two-socket adapter on a parallel port, through Linux ppdev", ""};

}  // namespace ports::ppdev
