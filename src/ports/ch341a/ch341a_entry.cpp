// The CH341A USB programmer's row of the back-end table, which a build that
// leaves the back-end out keeps too.
#include "ports/port_driver.h"

namespace ports::ch341a {

extern const PortBackendDescription description{
    "ch341a[:N]", "the Nth CH341A USB programmer attached (default 1), pins D0-D7, outputs D0-D5",
    "60-prog93-ch341a.rules"};

}  // namespace ports::ch341a
