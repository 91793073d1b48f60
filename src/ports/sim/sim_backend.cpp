// The simulated adapter's driver in the back-end table.
#include "ports/adapter_connector.h"
#include "ports/port_backend.h"
#include "ports/sim/chip_store.h"
#include "ports/sim/setup_error.h"
#include "ports/sim/state_lock.h"

namespace ports {

namespace {

std::unique_ptr<platform::ParallelPort> openSim(const PortRequest& request) {
  try {
    const SimSettings& settings = request.settings.sim;
    const sim::AdapterConfig config = simConfig(settings);
    if (!settings.fresh.empty()) {
      // Only while no other program holds the chips.
      const sim::StateLock lock(config.dir);
      for (const int socket : settings.fresh)
        if (const sim::ChipModel* model = config.sockets[static_cast<std::size_t>(socket - 1)].model)
          sim::createErased(sim::chipFilePath(config.dir, socket), model->bytes);
    }
    return std::make_unique<sim::Adapter>(config, request.clock);
  } catch (const sim::SetupError& error) {
    throw PortOpenError(error.what());
  }
}

}  // namespace

// Its row of the back-end table takes the driver by this name.
namespace sim {
extern const PortDriver driver{takesNoArgument, false, adapterConnectorPins(), kAdapterConnector, openSim};
}  // namespace sim

}  // namespace ports
