// A USB programmer that the test guest's kernel sees as plugged in: one of
// the device models of the tests, in front of a simulated adapter's chips,
// served through USB/IP until SIGTERM.
//
//   usb_device_server DEVICE --sim-dir DIR [--chip1 TYPE] [--chip2 TYPE]
//                     [--supply VOLTS] [--unplug-after N] [--mute-after N]
//
// DIR holds the chips' contents (socket1.bin, socket2.bin), as the
// simulated adapter keeps them; TYPE is a part of its table or "none".
// Prints "ready /dev/bus/usb/BBB/DDD" once the kernel has configured the
// device, and its counts at exit (the adapter itself tells each chip
// timing limit broken, on standard error).
// Exit 0 after SIGTERM or a detach, 2 on bad arguments or a failed attach.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/usbip_link.h"
#include "platform/clock.h"
#include "ports/sim/adapter.h"
#include "ports/sim/datasheet.h"
#include "support/ch341a_device.h"
#include "support/ftdi_device.h"
#include "support/usb_device.h"

namespace {

struct ServedDevice {
  std::string_view name;
  kerneltest::UsbSpeed speed;
  std::unique_ptr<testsupport::UsbDevice> (*make)(sim::Adapter& adapter);
};

const ServedDevice kServedDevices[] = {
    {"ch341a", kerneltest::UsbSpeed::Full, testsupport::makeServedCh341a},
    {"ft2232h", kerneltest::UsbSpeed::High, testsupport::makeServedFt2232h},
    {"ft232h", kerneltest::UsbSpeed::High, testsupport::makeServedFt232h},
};

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "usb_device_server: %s\n", why.c_str());
  std::exit(2);
}

const sim::ChipModel* chipOf(std::string_view name) {
  if (name == "none") return nullptr;
  const sim::ChipModel* model = sim::chipModelOfName(name);
  if (!model) fail("no chip " + std::string(name));
  return model;
}

long countOf(const char* text) {
  char* end = nullptr;
  long count = std::strtol(text, &end, 10);
  if (*end != '\0' || count < 0) fail(std::string("not a count: ") + text);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: usb_device_server DEVICE --sim-dir DIR [options]");
  const ServedDevice* served = nullptr;
  for (const ServedDevice& device : kServedDevices)
    if (device.name == argv[1]) served = &device;
  if (!served) fail(std::string("no device ") + argv[1]);

  sim::AdapterConfig config;
  config.sockets[0].model = chipOf("93C46");
  config.sockets[1].model = chipOf("93C66");
  // The device model puts the time of its own operations on the timeline.
  config.accessNanos = 0;
  kerneltest::LinkFaults faults;
  for (int at = 2; at < argc; at += 2) {
    const std::string_view option = argv[at];
    if (at + 1 >= argc) fail(std::string(option) + " needs a value");
    const char* value = argv[at + 1];
    if (option == "--sim-dir") {
      config.dir = value;
    } else if (option == "--chip1" || option == "--chip2") {
      config.sockets[option == "--chip1" ? 0 : 1].model = chipOf(value);
    } else if (option == "--supply") {
      const sim::SupplyTiming* supply = sim::supplyOfVolts(value);
      if (!supply) fail(std::string("no supply of ") + value + " V");
      config.supply = supply->supply;
    } else if (option == "--unplug-after") {
      faults.unplugAfter = countOf(value);
    } else if (option == "--mute-after") {
      faults.muteAfter = countOf(value);
    } else {
      fail("unknown option " + std::string(option));
    }
  }
  if (config.dir.empty()) fail("--sim-dir is missing");

  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  std::signal(SIGPIPE, SIG_IGN);
  // Programming cycles take their time in real time, as a chip's do.
  platform::SteadyClock clock;
  try {
    sim::Adapter adapter(config, clock);
    auto device = served->make(adapter);
    kerneltest::UsbipLink link(*device, served->speed, faults);
    link.serve(stopRequested, [](const std::string& node) {
      std::printf("ready %s\n", node.c_str());
      std::fflush(stdout);
    });
    const kerneltest::LinkCounts& counts = link.counts();
    std::fprintf(stderr, "bulk out %ld, bulk in %ld, round trips %ld\n", counts.bulkOut, counts.bulkIn,
                 counts.roundTrips);
  } catch (const std::exception& error) {
    fail(error.what());
  }
  return 0;
}
