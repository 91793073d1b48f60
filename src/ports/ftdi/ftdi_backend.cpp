// The FTDI MPSSE driver in the back-end table: "ftdi", or "ftdi:SERIAL".
#include "ports/ftdi/ftdi_port.h"
#include "ports/port_driver.h"

namespace ports {

namespace {

std::unique_ptr<platform::ParallelPort> openFtdi(const PortRequest& request) {
  return FtdiPort::open(
      request.settings.port, std::string(request.argument), request.wiring,
      request.settings.clockKhz ? request.settings.clockKhz : FtdiPort::defaultClockKhz(request.supply.limits));
}

}  // namespace

// Its row of the back-end table takes the driver by this name.
namespace ftdi {
extern const PortDriver driver{
    takesOptionalName,         true,     FtdiPort::pinSet(),
    FtdiPort::defaultWiring(), openFtdi, FtdiPort::defaultClockKhz(slowestChipSupply().limits),
    FtdiPort::kMaxClockKhz};
}  // namespace ftdi

}  // namespace ports
