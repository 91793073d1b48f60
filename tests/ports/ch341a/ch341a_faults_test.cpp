// The CH341A's rows of the device faults: absent, unplugged, a short or
// failed transfer.
#include <memory>
#include <string>

#include "ports/ch341a/ch341a_port.h"
#include "support/device_faults.h"
#include "support/fake_ch341a.h"

namespace testsupport {

template <>
struct BackEnd<FakeCh341a> {
  // The fake is wired as the port that open creates, so both agree on which pin carries which
  // line.
  static auto plugIn(sim::Adapter& adapter) {
    return std::make_shared<FakeCh341a>(adapter, ports::Ch341aPort::defaultWiring());
  }
  // The fake is not passed on: the port looks for device number 1 itself, so plugIn has to come
  // first.
  static auto open(FakeCh341a&) { return std::make_unique<ports::Ch341aPort>(1, ports::Ch341aPort::defaultWiring()); }
  static long traffic(const FakeCh341a& fake) { return fake.outTransfers() + fake.inTransfers(); }
  // Both must hold: the interface given back and the device closed.
  static bool released(const FakeCh341a& fake) { return !fake.claimed() && !fake.open(); }
};

}  // namespace testsupport

namespace {

using testsupport::failing;
using testsupport::FakeCh341a;
using Ch341aFault = FakeCh341a::Fault;
// Has to stay above kCh341aRows, whose initialiser joins it to each reason; objects in one source
// file are initialised in the order they are defined.
const std::string kCh341aStopped = "CH341A 1 (USB bus 3, device 11) stopped answering: ";

// The first list holds the run with no device attached, the second the faults of one that is. The
// count given to faultAfter sets how far the run gets: 0 fails at once, 1 before the reply, 40 in
// the middle of a read, and all three unplugged rows expect the same message.
const testsupport::DeviceFaultRows kCh341aRows{
    {
        {"ch341a", {"--port", "ch341a"}, "cannot open CH341A 1: no CH341A (USB 1a86:5512) is attached", "CH341A 1"},
    },
    {
        {"ch341a_unplugged", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(0, Ch341aFault::Unplugged); }), 1,
         kCh341aStopped + "it was unplugged"},
        {"ch341a_unplugged_before_the_reply",
         failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(1, Ch341aFault::Unplugged); }), 1,
         kCh341aStopped + "it was unplugged"},
        {"ch341a_unplugged_mid_read",
         failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(40, Ch341aFault::Unplugged); }), 1,
         kCh341aStopped + "it was unplugged"},
        {"ch341a_short_write", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(0, Ch341aFault::Short); }), 1,
         kCh341aStopped + "it took # of # bytes"},
        {"ch341a_transfer_failed", failing<FakeCh341a>([](FakeCh341a& d) { d.faultAfter(1, Ch341aFault::Failed); }), 1,
         kCh341aStopped + "Input/Output Error"},
    }};

}  // namespace
