// The FTDI chip at its USB boundary, where the kernel's ftdi_sio and
// libftdi1 meet it: the requests they send and the packets they take apart.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ports/ftdi/ftdi_port.h"
#include "ports/sim/adapter.h"
#include "support/ftdi_device.h"

namespace {

using testsupport::FtdiDevice;
using testsupport::UsbSetup;
using Bytes = std::vector<std::uint8_t>;

// In order, on one FT2232H; index 1 is channel A, 2 channel B.
TEST(FtdiDevice, AnswersTheVendorRequestsOfItsDriversAndStallsTheRest) {
  struct Case {
    const char* what;
    UsbSetup setup;
    std::optional<Bytes> answer;  // nothing: a stall
  };
  const Case cases[] = {
      {"reset", {0x40, 0x00, 0, 1, 0}, Bytes{}},
      {"purge of both buffers", {0x40, 0x00, 2, 1, 0}, Bytes{}},
      {"baud rate", {0x40, 0x03, 0x4138, 0x0001, 0}, Bytes{}},
      {"latency timer set", {0x40, 0x09, 2, 1, 0}, Bytes{}},
      {"latency timer read back", {0xC0, 0x0A, 0, 1, 1}, Bytes{2}},
      {"channel B keeps its own", {0xC0, 0x0A, 0, 2, 1}, Bytes{16}},
      {"pins of an idle channel, pulled up", {0xC0, 0x0C, 0, 1, 1}, Bytes{0xFF}},
      {"a word of the blank EEPROM", {0xC0, 0x90, 0, 0x1A, 2}, Bytes{0xFF, 0xFF}},
      {"a channel the chip lacks", {0xC0, 0x0A, 0, 3, 1}, std::nullopt},
      {"modem status, which no driver of ours asks", {0xC0, 0x05, 0, 1, 2}, std::nullopt},
      {"an EEPROM write", {0x40, 0x91, 0, 0, 0}, std::nullopt},
      {"a read asked as a write", {0x40, 0x0A, 0, 1, 0}, std::nullopt},
      {"a class request", {0x21, 0x20, 0, 0, 0}, std::nullopt},
  };
  sim::Adapter adapter;
  FtdiDevice device(adapter, ports::FtdiPort::defaultWiring(), FtdiDevice::Chip::Ft2232h, "FT1");
  for (const Case& c : cases) EXPECT_EQ(device.control(c.setup, {}), c.answer) << c.what;
}

// Every IN packet starts with the two status bytes; with nothing to send
// the chip sends them alone when its latency timer runs out, and a long
// answer comes in full packets.
TEST(FtdiDevice, InPacketsCarryTheStatusBytesAndWaitForTheLatencyTimer) {
  sim::Adapter adapter;
  FtdiDevice device(adapter, ports::FtdiPort::defaultWiring(), FtdiDevice::Chip::Ft232h, "FT1");
  ASSERT_TRUE(device.control({0x40, 0x09, 3, 1, 0}, {}));
  const std::uint64_t before = adapter.nowNanos();
  EXPECT_EQ(device.bulkIn(0x81, 4096), (Bytes{0x01, 0x60}));
  EXPECT_EQ(adapter.nowNanos() - before, 3'000'000u);

  ASSERT_TRUE(device.control({0x40, 0x0B, 0x0200, 1, 0}, {}));  // MPSSE
  Bytes reads(600, 0x81);
  reads.push_back(0x87);
  ASSERT_TRUE(device.bulkOut(0x02, reads));
  const std::optional<Bytes> answer = device.bulkIn(0x81, 4096);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 512u + 2 + 90);
  EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 2), (Bytes{0x01, 0x60}));
  EXPECT_EQ(Bytes(answer->begin() + 512, answer->begin() + 514), (Bytes{0x01, 0x60}));
  EXPECT_EQ(device.answerBytesWaiting(), 0u);
  EXPECT_EQ(device.bulkIn(0x83, 4096), std::nullopt) << "the FT232H has one channel";
}

}  // namespace
