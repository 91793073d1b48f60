// The FTDI MPSSE chip's row of the back-end table, which a build that
// leaves the back-end out keeps too.
#include "ports/port_driver.h"

namespace ports::ftdi {

extern const PortBackendDescription description{
    "ftdi[:SERIAL]",
    "an FT232H, FT2232H or FT4232H in MPSSE mode (the first found, or by serial number), pins AD0-AD7, AC0-AC7",
    "60-prog93-ftdi.rules"};

}  // namespace ports::ftdi
