// A USB device's function as its host sees it, one transfer at a time: its
// descriptors, its vendor control requests and its bulk endpoints. The
// device models (the CH341A, the FTDI chips) implement it; the in-process
// library stand-ins of the tests and the USB/IP server of the kernel tests
// both drive a model through it, so that the two cannot tell a device apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A control transfer's setup stage, as USB 2.0 9.3 lays it out.
struct UsbSetup {
  std::uint8_t requestType = 0;  // bit 7: 1 = device to host
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
  bool toHost() const { return (requestType & 0x80) != 0; }
};

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  // The 18-byte device descriptor.
  virtual std::vector<std::uint8_t> deviceDescriptor() const = 0;
  // The configuration descriptor followed by its interface and endpoint
  // descriptors, wTotalLength bytes in all.
  virtual std::vector<std::uint8_t> configurationDescriptor() const = 0;
  // String descriptor index (0: the list of languages); nothing where the
  // device has none, which it answers with a stall.
  virtual std::optional<std::vector<std::uint8_t>> stringDescriptor(std::uint8_t index) const = 0;
  // A request that is not one of USB's standard ones (those are answered
  // from the descriptors). To the host: the data stage's bytes, at most
  // setup.length; from the host: data holds its bytes and the answer is
  // empty. Nothing: the device stalls the request.
  virtual std::optional<std::vector<std::uint8_t>> control(const UsbSetup& setup,
                                                           const std::vector<std::uint8_t>& data) = 0;
  // A bulk OUT transfer to endpoint (its address, 0x01..0x0F). False while
  // the device refuses it for now (it NAKs): the host offers it again once
  // an IN transfer of the device has completed.
  virtual bool bulkOut(std::uint8_t endpoint, const std::vector<std::uint8_t>& data) = 0;
  // A bulk IN transfer from endpoint (0x81..0x8F) of at most length bytes:
  // what the device sends now, or nothing while it NAKs (the host asks
  // again after the next OUT transfer, or when its timeout ends the wait).
  virtual std::optional<std::vector<std::uint8_t>> bulkIn(std::uint8_t endpoint, std::size_t length) = 0;
};

// A string descriptor of text (ASCII) in UTF-16LE, as USB 2.0 9.6.7 has it.
inline std::vector<std::uint8_t> usbStringDescriptor(const std::string& text) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(2 + 2 * text.size()), 0x03};
  for (char letter : text) {
    bytes.push_back(static_cast<std::uint8_t>(letter));
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace testsupport
