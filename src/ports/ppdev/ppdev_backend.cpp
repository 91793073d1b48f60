// The ppdev driver in the back-end table: the adapter on a parallel port.
#include "ports/adapter_connector.h"
#include "ports/port_driver.h"
#include "ports/ppdev/ppdev_port.h"

namespace ports {

namespace {

std::unique_ptr<platform::ParallelPort> openPpdev(const PortRequest& request) {
  return std::make_unique<PpdevPort>(std::string(request.argument), request.clock, request.supply.limits);
}

}  // namespace

// Its row of the back-end table takes the driver by this name.
namespace ppdev {
extern const PortDriver driver{takesRequiredName, false, adapterConnectorPins(), kAdapterConnector, openPpdev};
}  // namespace ppdev

}  // namespace ports
