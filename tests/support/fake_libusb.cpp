/*
 * Answers the wrapped libusb calls from the FakeLibusbDevice objects plugged in. A device list
 * holds entries whose addresses pass as libusb_device pointers, while opening an entry gives the
 * FakeLibusbDevice itself, cast to a handle, so that calls on handles and transfers go straight to
 * it. Entries live only as long as their list, so a device must be described and opened before the
 * list is freed; its handle does not depend on the list.
 */
#include "support/fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace testsupport {

namespace {

// Not owned. The order sets the devices' addresses on the bus and which open device is asked for
// events first.
std::vector<FakeLibusbDevice*> plugged;
// Raised by each init and lowered by each exit, so it is back at 0 once the two balance.
int liveContexts = 0;
int contextToken = 0;  // libusb_context is opaque: its address stands for one

// A device of a list that libusb_get_device_list hands out.
struct ListedUsbDevice {
  std::uint16_t vendor;
  std::uint16_t product;
  std::uint8_t bus;
  std::uint8_t address;
  FakeLibusbDevice* plugged;  // nullptr: the other device on the bus
};

// The devices of each list handed out, until it is freed.
std::map<libusb_device**, std::vector<ListedUsbDevice>> deviceLists;

// Valid only for a pointer out of a list that has not been freed yet.
ListedUsbDevice* deviceOf(libusb_device* device) { return reinterpret_cast<ListedUsbDevice*>(device); }
FakeLibusbDevice* pluggedOf(libusb_device_handle* handle) { return reinterpret_cast<FakeLibusbDevice*>(handle); }

}  // namespace

void plugIntoLibusb(FakeLibusbDevice& device) { plugged.push_back(&device); }
// Lists already handed out keep their pointer to the device; only later ones leave it out.
void unplugFromLibusb(FakeLibusbDevice& device) { std::erase(plugged, &device); }
int liveLibusbContexts() { return liveContexts; }

}  // namespace testsupport

using testsupport::FakeLibusbDevice;
using testsupport::ListedUsbDevice;

extern "C" {

int __wrap_libusb_init(libusb_context** context) {
  // Every context is the same token address, so contexts are counted but cannot be told apart.
  ++testsupport::liveContexts;
  *context = reinterpret_cast<libusb_context*>(&testsupport::contextToken);
  return 0;
}

void __wrap_libusb_exit(libusb_context*) { --testsupport::liveContexts; }

ssize_t __wrap_libusb_get_device_list(libusb_context*, libusb_device*** list) {
  // The other device comes first, on bus 1, and its null pointer marks it as one that cannot be
  // opened.
  std::vector<ListedUsbDevice> devices{{0x046D, 0xC52B, 1, 2, nullptr}};
  for (FakeLibusbDevice* device : testsupport::plugged) {
    const std::vector<std::uint8_t> descriptor = device->model().deviceDescriptor();
    // Vendor and product are stored low byte first: 0x14, 0x60 gives 0x6014. The address counts
    // the entries so far, so the first device plugged in gets 11 and the second 12.
    devices.push_back({static_cast<std::uint16_t>(descriptor[8] | descriptor[9] << 8),
                       static_cast<std::uint16_t>(descriptor[10] | descriptor[11] << 8), 3,
                       static_cast<std::uint8_t>(10 + devices.size()), device});
  }
  // One slot more than there are devices, for the null that ends the list. The array's address is
  // also the key to its entries.
  auto* pointers = new libusb_device*[devices.size() + 1];
  auto [entry, added] = testsupport::deviceLists.emplace(pointers, std::move(devices));
  // Addresses are taken once the vector is complete and in the map; nothing resizes it afterwards
  // and map nodes do not move, so they hold until the list is freed.
  for (std::size_t i = 0; i < entry->second.size(); ++i)
    pointers[i] = reinterpret_cast<libusb_device*>(&entry->second[i]);
  pointers[entry->second.size()] = nullptr;
  *list = pointers;
  return static_cast<ssize_t>(entry->second.size());
}

// The flag for dropping references is ignored: entries are not reference counted and go with their
// list.
void __wrap_libusb_free_device_list(libusb_device** list, int) {
  testsupport::deviceLists.erase(list);
  delete[] list;
}

// A plugged-in device's as its model reports it; the other device's identity only.
int __wrap_libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
  *descriptor = {};
  const ListedUsbDevice& fake = *testsupport::deviceOf(device);
  descriptor->idVendor = fake.vendor;
  descriptor->idProduct = fake.product;
  if (!fake.plugged) return 0;
  const std::vector<std::uint8_t> bytes = fake.plugged->model().deviceDescriptor();
  // Low byte first again: 0x00 at 2 and 0x02 at 3 give 0x0200. The model has to supply all 18
  // bytes, as the last index used is 17.
  auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  *descriptor = {bytes[0], bytes[1], word(2),  bytes[4],  bytes[5],  bytes[6],  bytes[7],
                 word(8),  word(10), word(12), bytes[14], bytes[15], bytes[16], bytes[17]};
  return 0;
}

uint8_t __wrap_libusb_get_bus_number(libusb_device* device) { return testsupport::deviceOf(device)->bus; }
uint8_t __wrap_libusb_get_device_address(libusb_device* device) { return testsupport::deviceOf(device)->address; }

int __wrap_libusb_open(libusb_device* device, libusb_device_handle** handle) {
  FakeLibusbDevice* plugged = testsupport::deviceOf(device)->plugged;
  if (!plugged) return LIBUSB_ERROR_ACCESS;  // nobody's business of ours
  const int result = plugged->openDevice();
  // The handle is written only on success.
  if (result == 0) *handle = reinterpret_cast<libusb_device_handle*>(plugged);
  return result;
}

void __wrap_libusb_close(libusb_device_handle* handle) { testsupport::pluggedOf(handle)->closeDevice(); }

int __wrap_libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return 0; }

int __wrap_libusb_claim_interface(libusb_device_handle* handle, int interface) {
  return testsupport::pluggedOf(handle)->claim(interface);
}

int __wrap_libusb_release_interface(libusb_device_handle* handle, int interface) {
  return testsupport::pluggedOf(handle)->release(interface);
}

libusb_transfer* __wrap_libusb_alloc_transfer(int isoPackets) {
  const std::size_t bytes =
      sizeof(libusb_transfer) + sizeof(libusb_iso_packet_descriptor) * static_cast<std::size_t>(isoPackets);
  // Zeroed memory leaves the device handle null and the flags clear, which libusb_free_transfer
  // relies on for a transfer that was never filled in.
  auto* transfer = static_cast<libusb_transfer*>(std::calloc(1, bytes));
  if (transfer) transfer->num_iso_packets = isoPackets;
  return transfer;
}

void __wrap_libusb_free_transfer(libusb_transfer* transfer) {
  if (!transfer) return;
  // The device is told while the transfer still exists.
  if (transfer->dev_handle) testsupport::pluggedOf(transfer->dev_handle)->forget(transfer);
  // The buffer is the caller's unless this flag hands it over, and it must then come from malloc.
  if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
  std::free(transfer);
}

int __wrap_libusb_submit_transfer(libusb_transfer* transfer) {
  return testsupport::pluggedOf(transfer->dev_handle)->submit(transfer);
}

int __wrap_libusb_cancel_transfer(libusb_transfer* transfer) {
  return testsupport::pluggedOf(transfer->dev_handle)->cancel(transfer);
}

// The events are those of the device open (a test opens one at a time).
int __wrap_libusb_handle_events_timeout_completed(libusb_context*, timeval* timeout, int* completed) {
  // Seconds and microseconds become nanoseconds: 1 s and 500,000 us give 1,500,000,000.
  const std::uint64_t nanos = static_cast<std::uint64_t>(timeout->tv_sec) * 1'000'000'000u +
                              static_cast<std::uint64_t>(timeout->tv_usec) * 1000u;
  for (FakeLibusbDevice* device : testsupport::plugged)
    if (device->open()) return device->handleEvents(nanos, completed);
  // With no device open it returns at once, without letting the timeout pass.
  return 0;
}

}  // extern "C"
