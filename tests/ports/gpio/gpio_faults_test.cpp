// The GPIO controller's rows of the device faults: no wiring given, the
// controller absent, or removed in the middle of a run.
#include <memory>
#include <string>

#include "ports/gpio/gpio_port.h"
#include "support/device_faults.h"
#include "support/fake_gpiod.h"

namespace testsupport {

// Lets the shared device-fault rows run against the GPIO port: a fake chip is built around the
// simulated adapter, a real GpioPort is opened on it, and the fake's own counters then show the
// traffic and whether everything was given back.
template <>
struct BackEnd<FakeGpioChip> {
  // Takes the same wiring as open(), so the lines the port requests are the ones the fake connects
  // to the adapter.
  static auto plugIn(sim::Adapter& adapter) {
    return std::make_shared<FakeGpioChip>(adapter, testsupport::raspberryPiWiring());
  }
  // The port runs on the fake's clock, so its waits and the fake's calls share one time.
  static auto open(FakeGpioChip& fake) {
    return std::make_unique<ports::GpioPort>("gpio", FakeGpioChip::kChip, testsupport::raspberryPiWiring(),
                                             fake.clock());
  }
  static long traffic(const FakeGpioChip& fake) { return fake.valueCalls(); }
  // Both counts must be zero: a port that gave back its lines but kept the chip open still fails.
  static bool released(const FakeGpioChip& fake) { return fake.requestedLines() == 0 && fake.openChips() == 0; }
};

}  // namespace testsupport

namespace {

using testsupport::failing;
using testsupport::FakeGpioChip;
// Shared by the four removal rows, so even the removal in mid read is expected to surface while
// setting lines.
const std::string kGpioRemoved = "port gpio stopped answering: setting its lines failed: No such device";

// The absent-chip row passes pins, since without them the missing wiring would be a reason to
// refuse as well.
const testsupport::DeviceFaultRows kGpioRows{
    {
        {"gpio_without_pins",
         {"--port", "gpio:gpiochip0"},
         "cannot open port gpio:gpiochip0: a GPIO controller has no default wiring; give it with --pins, for example "
         "--pins cs1=8,clk1=11,di1=10,do1=9,org1=25",
         nullptr},
        {"gpio_chip_missing",
         {"--port", "gpio:/nonexistent/gpiochip", "--pins", "cs1=8,clk1=11,di1=10,do1=9"},
         "cannot open port gpio:/nonexistent/gpiochip: No such file or directory",
         nullptr},
    },
    {
        {"gpio_removed", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(0); }), 2, kGpioRemoved},
        {"gpio_removed_after_a_call", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(1); }), 2,
         kGpioRemoved},
        {"gpio_removed_mid_frame", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(7); }), 2, kGpioRemoved},
        {"gpio_removed_mid_read", failing<FakeGpioChip>([](FakeGpioChip& d) { d.removeAfter(400); }), 2, kGpioRemoved},
    }};

}  // namespace
