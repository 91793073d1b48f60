// The parallel port's rows of the device faults: absent, or gone in the
// middle of a run.
#include <memory>
#include <string>
#include <vector>

#include "ports/ppdev/ppdev_port.h"
#include "support/device_faults.h"
#include "support/fake_ppdev.h"

namespace testsupport {

template <>
struct BackEnd<FakePpdev> {
  static auto plugIn(sim::Adapter& adapter) { return std::make_shared<FakePpdev>(adapter); }
  static auto open(FakePpdev& fake) { return std::make_unique<ports::PpdevPort>(FakePpdev::kDevice, fake.clock()); }
  static long traffic(const FakePpdev& fake) { return fake.transfers().total(); }
  static bool released(const FakePpdev& fake) {
    const std::vector<std::string>& calls = fake.calls();
    return calls.size() >= 2 && calls[calls.size() - 2] == "PPRELEASE" && calls.back() == "close";
  }
};

}  // namespace testsupport

namespace {

using testsupport::failing;
using testsupport::FakePpdev;
const std::string kPpdevVanished = "port /dev/prog93-fake-parport stopped answering: Input/output error";

const testsupport::DeviceFaultRows kPpdevRows{
    {
        {"ppdev",
         {"--port", "ppdev:/nonexistent/parport9"},
         "cannot open port /nonexistent/parport9: No such file or directory",
         nullptr},
    },
    {
        {"ppdev_vanished", failing<FakePpdev>([](FakePpdev& d) { d.failAfter(0); }), 2, kPpdevVanished},
        {"ppdev_vanished_mid_read", failing<FakePpdev>([](FakePpdev& d) { d.failAfter(2000); }), 2, kPpdevVanished},
    }};

}  // namespace
