// libusb inside the test executable: the test binary is linked with
// libusb's calls wrapped, and these answer them from the USB devices
// plugged in for the time being, each a device model (support/usb_device.h)
// behind the host side that runs its transfers (a FakeLibusbDevice).
//
// The bus always holds one other USB device ahead of those plugged in, so a
// back-end must pick its devices by their identity. With none plugged in,
// the bus holds that other device alone.
#pragma once

#include "support/usb_device.h"

struct libusb_transfer;

namespace testsupport {

// One device on the stand-in's bus, as libusb's calls on its handle reach it.
class FakeLibusbDevice {
 public:
  virtual ~FakeLibusbDevice() = default;
  // Its descriptors, which libusb's device list and descriptor calls give.
  virtual const UsbDevice& model() const = 0;
  virtual bool open() const = 0;
  // The calls of the same name on the device's handle and transfers, with
  // libusb's return codes.
  virtual int openDevice() = 0;
  virtual void closeDevice() = 0;
  virtual int claim(int interface) = 0;
  virtual int release(int interface) = 0;
  virtual int submit(libusb_transfer* transfer) = 0;
  virtual int cancel(libusb_transfer* transfer) = 0;
  virtual int handleEvents(std::uint64_t timeoutNanos, const int* completed) = 0;
  // libusb_free_transfer of one of its transfers.
  virtual void forget(libusb_transfer* transfer) = 0;
};

// Plugs the device into the bus, behind those plugged in before it; unplug
// it before it goes.
void plugIntoLibusb(FakeLibusbDevice& device);
void unplugFromLibusb(FakeLibusbDevice& device);
// libusb contexts initialised and not yet ended.
int liveLibusbContexts();

}  // namespace testsupport
