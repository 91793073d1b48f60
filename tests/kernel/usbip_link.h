// Serves one USB device model to this machine's own kernel through USB/IP:
// one end of a socket pair goes to vhci_hcd's attach file, so the kernel
// enumerates the device as if it were plugged in, binds its drivers to it
// and gives programs its /dev/bus/usb node; the other end carries the
// kernel's URBs (CMD_SUBMIT, CMD_UNLINK) to the model and its answers back,
// as the kernel's Documentation/usb/usbip_protocol.rst lays them out.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/usb_device.h"

namespace kerneltest {

// The speeds of the kernel's enum usb_device_speed that the devices use.
enum class UsbSpeed : unsigned { Full = 2, High = 3 };

// What goes wrong, counted in bulk transfers answered (negative: never).
struct LinkFaults {
  long unplugAfter = -1;  // then the device is detached, as when it is pulled out
  long muteAfter = -1;    // then no bulk transfer is answered any more
};

struct LinkCounts {
  long bulkOut = 0;
  long bulkIn = 0;
  // Each bulk IN transfer answered after a bulk OUT one: a time the host
  // waited for the device to answer what it had sent.
  long roundTrips = 0;
};

class UsbipLink {
 public:
  // Attaches the device to a free high-speed port of vhci_hcd; throws
  // std::runtime_error with a one-line reason when it cannot.
  UsbipLink(testsupport::UsbDevice& device, UsbSpeed speed, LinkFaults faults);
  ~UsbipLink();
  UsbipLink(const UsbipLink&) = delete;
  UsbipLink& operator=(const UsbipLink&) = delete;

  // Answers the kernel's URBs until stop is set or the kernel ends the
  // connection (a detach). Calls enumerated once with the device's node
  // ("/dev/bus/usb/BBB/DDD") when the kernel has configured the device.
  void serve(const volatile std::sig_atomic_t& stop, const std::function<void(const std::string&)>& enumerated);
  const LinkCounts& counts() const { return counts_; }

 private:
  struct Urb {
    std::uint32_t seqnum;
    std::uint8_t endpoint;           // its address: bit 7 set for IN
    std::uint32_t length;            // IN: the most the host takes
    std::vector<std::uint8_t> data;  // OUT: what the host sends
  };

  bool readCommand();
  void submit(Urb urb, const std::uint8_t* setup);
  void unlink(std::uint32_t seqnum, std::uint32_t target);
  std::optional<std::vector<std::uint8_t>> standardRequest(const testsupport::UsbSetup& setup) const;
  // Runs the waiting bulk transfers as far as the device lets them.
  void runBulk();
  void answer(std::uint32_t seqnum, std::int32_t status, std::uint32_t actualLength,
              const std::vector<std::uint8_t>& inData = {});
  void detach();
  std::optional<std::string> enumeratedNode() const;

  testsupport::UsbDevice& device_;
  LinkFaults faults_;
  LinkCounts counts_;
  unsigned port_ = 0;
  int socket_ = -1;
  bool attached_ = false;
  bool lastBulkWasOut_ = false;
  std::map<std::uint8_t, std::deque<Urb>> waiting_;  // bulk transfers by endpoint, oldest first
};

}  // namespace kerneltest
