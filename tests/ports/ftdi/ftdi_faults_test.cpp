// The FTDI chip's rows of the device faults: absent, unplugged, a short
// write, no answer, hung.
#include <memory>
#include <string>

#include "ports/ftdi/ftdi_port.h"
#include "support/device_faults.h"
#include "support/fake_ftdi.h"

namespace testsupport {

// Ties the fake FTDI chip to the shared fault rows: the fake goes on the simulated adapter first,
// the real back-end then opens it, and the last two functions let the tests check the device after
// the failure.
template <>
struct BackEnd<FakeFtdi> {
  static auto plugIn(sim::Adapter& adapter) {
    // The same default wiring as in open below, so the fake and the port agree on which pin
    // carries which line.
    return std::make_shared<FakeFtdi>(adapter, ports::FtdiPort::defaultWiring());
  }
  static auto open(FakeFtdi&) { return ports::FtdiPort::open("ftdi", "", ports::FtdiPort::defaultWiring()); }
  // Counts writes only; the fault test takes it after the stop and expects later port calls to
  // leave it unchanged.
  static long traffic(const FakeFtdi& fake) { return fake.writes(); }
  static bool released(const FakeFtdi& fake) { return !fake.isOpen(); }
};

}  // namespace testsupport

namespace {

using testsupport::failing;
using testsupport::FakeFtdi;
const std::string kFtdiStopped = "port ftdi stopped answering: ";

// The 2 is the socket, so these rows read a 93C66. The count in unplugAfter and hangAfter is the
// transfers that still succeed: 0 fails the first write, 1 lets the write through and fails its
// answer, and 40, even, falls on a write again. A # matches one or more digits.
const testsupport::DeviceFaultRows kFtdiRows{
    {
        {"ftdi", {"--port", "ftdi"}, "cannot open port ftdi: no FT232H, FT2232H or FT4232H is plugged in", "port ftdi"},
        {"ftdi_serial",
         {"--port", "ftdi:NOSUCH1"},
         "cannot open port ftdi:NOSUCH1: no FT232H, FT2232H or FT4232H with serial number NOSUCH1 is plugged in",
         "port ftdi:NOSUCH1"},
    },
    {
        {"ftdi_unplugged", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(0); }), 2,
         kFtdiStopped + "writing failed: usb bulk write failed"},
        {"ftdi_unplugged_before_the_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(1); }), 2,
         kFtdiStopped + "it was unplugged"},
        {"ftdi_unplugged_mid_read", failing<FakeFtdi>([](FakeFtdi& d) { d.unplugAfter(40); }), 2,
         kFtdiStopped + "writing failed: usb bulk write failed"},
        {"ftdi_short_write", failing<FakeFtdi>([](FakeFtdi& d) { d.shortenNextWrite(); }), 2,
         kFtdiStopped + "it took # of # bytes"},
        {"ftdi_no_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.mute(); }), 2,
         kFtdiStopped + "it answered 0 of # bytes"},
        {"ftdi_hung", failing<FakeFtdi>([](FakeFtdi& d) { d.hangAfter(0); }), 2,
         kFtdiStopped + "writing failed: usb bulk write failed"},
        {"ftdi_hung_before_the_answer", failing<FakeFtdi>([](FakeFtdi& d) { d.hangAfter(1); }), 2,
         kFtdiStopped + "it answered 0 of # bytes"},
    }};

}  // namespace
