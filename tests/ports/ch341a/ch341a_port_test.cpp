// The CH341A back-end, its real code, against the fake device at the libusb
// boundary: opening and closing, the round trips of a frame, and every way
// the device can fail to open (ch341a_faults_test.cpp has it failing mid-run).
#include <gtest/gtest.h>

#include <optional>

#include "ports/ch341a/ch341a_port.h"
#include "ports/sim/adapter.h"
#include "programmer/instructions.h"
#include "support/ch341a_device.h"
#include "support/device_runs.h"
#include "support/fake_ch341a.h"
#include "support/program_run.h"
#include "support/sim_session.h"

namespace {

using ports::Ch341aPort;
using testsupport::Ch341aDevice;
using testsupport::FakeCh341a;

ports::PortSettings ch341aOptions(const std::string& pins = "") {
  ports::PortSettings options = testsupport::simOptions();
  options.port = "ch341a";
  options.pins = pins;
  return options;
}

ports::Wiring wiringOf(const std::string& pins) {
  return ports::applyPins(Ch341aPort::defaultWiring(), pins, Ch341aPort::pinSet());
}

// A chip in socket 1 of the simulated adapter and none in socket 2, as the
// CH341A has one socket, held to the datasheet's limits at its supply.
struct OneChipRig {
  explicit OneChipRig(const std::string& chip, const std::string& pins = "", sim::Supply supply = sim::Supply::V5)
      : adapter(configAt(area, chip, supply), clock), device(adapter, wiringOf(pins)) {}
  static sim::AdapterConfig configAt(const testsupport::WorkArea& area, const std::string& chip, sim::Supply supply) {
    sim::AdapterConfig config = testsupport::instantChipsBehindDevice(area, chip + ",none");
    config.supply = supply;
    return config;
  }
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter;
  FakeCh341a device;
};

// The latch is set before the direction, so no pin shows what an earlier
// program left in the latch; at the end every pin is an input again.
TEST(Ch341a, OpensTheDeviceSetsItsOutputsLowAndLeavesEveryPinAnInputAtTheEnd) {
  const struct {
    const char* pins;
    std::uint8_t outputs;
  } cases[] = {
      {"", 0x29},         // CS D0, CLK D3, DI D5
      {"org1=D1", 0x2B},  // and ORG on D1
      {"cs1=D2,do1=D6", 0x2C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pins);
    sim::Adapter emptyAdapter;
    FakeCh341a device(emptyAdapter, wiringOf(c.pins));
    device.leaveLatchAt(0x3F);
    {
      testsupport::SimSession session(ch341aOptions(c.pins));
      EXPECT_TRUE(device.open());
      EXPECT_TRUE(device.claimed());
      EXPECT_EQ(device.outputPins(), c.outputs);
      EXPECT_EQ(device.levelsFirstDriven(), std::optional<std::uint8_t>{0});
    }
    EXPECT_EQ(device.outputPins(), 0);
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.claimed());
    EXPECT_EQ(testsupport::liveLibusbContexts(), 0);
    EXPECT_EQ(device.protocolErrors(), std::vector<std::string>{});
  }
}

// The pull-ups take the released lines high: the chip must not see a clock
// edge while they do.
TEST(Ch341a, LettingThePinsGoGivesTheChipNoClockEdge) {
  OneChipRig rig("93C66");
  {
    testsupport::SimSession session(ch341aOptions());
    Microwire& bus = session.adapter();
    ChipInSocket chip{ChipType::k93C66, 1, Organisation::Words8};
    EXPECT_EQ(issueRead(bus, chip, 7, 0), 0xFF);
    session.port().flush();
    rig.device.resetCounts();
  }
  EXPECT_EQ(rig.device.outputPins(), 0);
  EXPECT_EQ(rig.device.chipClockCycles(), 0);
  EXPECT_EQ(rig.device.chipTimingViolations(), std::vector<std::string>{});
}

// The device answers each packet's pin reads on their own: a word's reads
// take two or three packets, whose IN transfers, all waiting before the
// packets go, complete in the same frame. A device that holds off further
// packets while a reply is unread reads the same, as long as the IN
// transfers wait before the OUT transfer starts: the host would otherwise
// come back to the NAKed packet a frame later.
TEST(Ch341a, AWordReadCostsOneRoundTripWhateverPacketsItsReadsTake) {
  const struct {
    const char* chip;
    ChipType chipType;
    Organisation mode;
    std::uint16_t address, word;
    long replies;  // packets that read pins
  } cases[] = {
      {"93C66", ChipType::k93C66, Organisation::Words8, 300, 0xA5, 2},
      {"93C66", ChipType::k93C66, Organisation::Words16, 200, 0xBEEF, 3},
      {"93C46", ChipType::k93C46, Organisation::Words16, 63, 0x1234, 3},
  };
  for (const bool holdOff : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.chip) + (c.mode == Organisation::Words8 ? " x8" : " x16") +
                   (holdOff ? ", holding off" : ""));
      OneChipRig rig(c.chip, "org1=D1");
      FakeCh341a& device = rig.device;
      if (holdOff) device.holdOffWhileAReplyIsUnread();
      {
        testsupport::SimSession session(ch341aOptions("org1=D1"));
        Microwire& bus = session.adapter();
        ChipInSocket chip{c.chipType, 1, c.mode};
        issueEwen(bus, chip);
        issueWrite(bus, chip, c.address, c.word, 0);
        issueRead(bus, chip, c.address, 0);  // the deselect of the write goes with it
        device.resetCounts();
        EXPECT_EQ(issueRead(bus, chip, c.address, 0), c.word);
        EXPECT_EQ(device.roundTrips(), 1);
        EXPECT_EQ(device.outTransfers(), 1);
        EXPECT_EQ(device.inTransfers(), c.replies);
        EXPECT_EQ(device.pinReads(), c.mode == Organisation::Words8 ? 8 : 16);
        // The replies wait for the bus's next 1 ms frame.
        EXPECT_LE(device.modelledNanos(), 1'000'000u + 100'000u);
      }
      EXPECT_EQ(device.protocolErrors(), std::vector<std::string>{});
      EXPECT_EQ(device.chipTimingViolations(), std::vector<std::string>{});
    }
}

// The slowest chips, at 1.8 V, need 1 us for CLK high and low, CS low, and
// DO and the ready status to become valid, 400 ns for DI setup and hold:
// words written and read back in both organisations keep every limit, on a
// device at its measured pace and on faster ones. Sub-commands that take no
// time at all, with delays two thirds as long as they say, still keep them:
// the margin is half as much again and rests on the delays alone.
TEST(Ch341a, AChipAtOnePointEightVoltsIsWrittenAndReadWithinItsTimingHoweverFastTheDeviceRuns) {
  const struct {
    const char* chip;
    ChipType chipType;
    std::uint16_t lastAddress;
  } chips[] = {{"93C46", ChipType::k93C46, 63}, {"93C66", ChipType::k93C66, 255}};
  const struct {
    const char* name;
    std::uint64_t subcommandNanos, delayNanosPerMicro;
  } paces[] = {{"measured", 750, 1000}, {"faster", 100, 1000}, {"instant, short delays", 0, 667}};
  for (const auto& pace : paces)
    for (const auto& c : chips)
      for (const Organisation mode : {Organisation::Words8, Organisation::Words16}) {
        SCOPED_TRACE(std::string(pace.name) + ", " + c.chip + (mode == Organisation::Words8 ? " x8" : " x16"));
        OneChipRig rig(c.chip, "org1=D1", sim::Supply::V1_8);
        rig.device.runAt(pace.subcommandNanos, pace.delayNanosPerMicro);
        {
          testsupport::SimSession session(ch341aOptions("org1=D1"));
          Microwire& bus = session.adapter();
          const ChipInSocket chip{c.chipType, 1, mode};
          issueEwen(bus, chip);
          issueWrite(bus, chip, 0, 0x5A3C, 0);
          issueWrite(bus, chip, c.lastAddress, 0xC3A5, 0);
          EXPECT_EQ(issueRead(bus, chip, 0, 0), mode == Organisation::Words8 ? 0x3C : 0x5A3C);
          EXPECT_EQ(issueRead(bus, chip, c.lastAddress, 0), mode == Organisation::Words8 ? 0xA5 : 0xC3A5);
        }
        EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
        EXPECT_EQ(rig.device.protocolErrors(), std::vector<std::string>{});
      }
}

// --vcc names the lowest supply the chips run at: a device with instant
// sub-commands and short delays keeps the limits of the supply it is told
// over a whole 93C66, and the delays of a higher supply break a chip at
// 1.8 V, which the default keeps. (A read's time is the USB frames' all the
// same: one round trip a word.)
TEST(Ch341a, KeepsTheTimingOfTheSupplyItIsTold) {
  for (const ports::ChipSupply& supply : ports::chipSupplies())
    for (const bool chipsAtSlowest : {false, true}) {
      if (chipsAtSlowest && &supply == &ports::slowestChipSupply()) continue;
      SCOPED_TRACE(std::string(supply.volts) + " V" + (chipsAtSlowest ? ", chips at 1.8 V" : ""));
      OneChipRig rig("93C66", "", sim::supplyOfVolts(chipsAtSlowest ? "1.8" : supply.volts)->supply);
      rig.device.runAt(0, 667);
      ports::PortSettings options = ch341aOptions();
      options.vcc = supply.volts;
      {
        testsupport::SimSession session(options);
        Microwire& bus = session.adapter();
        const ChipInSocket chip{ChipType::k93C66, 1, Organisation::Words8};
        for (std::uint16_t address = 0; address <= 511; ++address) issueRead(bus, chip, address, 0);
      }
      EXPECT_EQ(rig.adapter.timingViolations().empty(), !chipsAtSlowest);
    }
}

// The board's pull-ups hold CS high until the open drives it low: the
// first instruction raises it again only after the chip's CS-low minimum.
TEST(Ch341a, TheFirstSelectAfterTheOpenWaitsForTheChipsCsLow) {
  OneChipRig rig("93C46", "org1=D1", sim::Supply::V1_8);
  {
    testsupport::SimSession session(ch341aOptions("org1=D1"));
    Microwire& bus = session.adapter();
    EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words16}, 0, 0), 0xFFFF);
  }
  EXPECT_EQ(rig.adapter.timingViolations(), std::vector<std::string>{});
}

TEST(Ch341a, SocketTwoReadsAsAnEmptySocket) {
  OneChipRig rig("93C46");
  testsupport::SimSession session(ch341aOptions());
  Microwire& bus = session.adapter();
  ChipInSocket chip{ChipType::k93C46, 2, Organisation::Words8};
  EXPECT_EQ(issueRead(bus, chip, 0, 0), 0xFF);
  EXPECT_EQ(session.port().unwiredLines(2), (std::vector<std::string>{"CS", "CLK", "DI", "DO", "ORG"}));
  EXPECT_EQ(session.port().unwiredLines(1), std::vector<std::string>{"ORG"});
}

TEST(Ch341a, ADeviceThatCannotBeUsedIsNamedWithTheReason) {
  const struct {
    const char* name;
    int attached;  // fakes plugged in
    void (*setUp)(FakeCh341a&);
    int index;
    const char* message;
  } cases[] = {
      {"absent", 0, nullptr, 1, "cannot open CH341A 1: no CH341A (USB 1a86:5512) is attached"},
      {"second of one", 1, nullptr, 2, "cannot open CH341A 2: only 1 CH341A attached"},
      {"denied", 1, [](FakeCh341a& d) { d.denyAccess(); }, 1,
       "cannot open CH341A 1 (USB bus 3, device 11): permission denied (install the udev rule "
       "60-prog93-ch341a.rules, see the README)"},
      {"busy", 1, [](FakeCh341a& d) { d.holdByAnotherProgram(); }, 1,
       "cannot claim CH341A 1 (USB bus 3, device 11): it is busy (another program holds it)"},
      {"unplugged while set up", 1, [](FakeCh341a& d) { d.faultAfter(0, FakeCh341a::Fault::Unplugged); }, 1,
       "cannot set up the pins of CH341A 1 (USB bus 3, device 11): it was unplugged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Adapter emptyAdapter;
    std::vector<std::unique_ptr<FakeCh341a>> devices;
    for (int i = 0; i < c.attached; ++i)
      devices.push_back(std::make_unique<FakeCh341a>(emptyAdapter, Ch341aPort::defaultWiring()));
    if (c.setUp) c.setUp(*devices.front());
    try {
      Ch341aPort port(c.index, Ch341aPort::defaultWiring());
      ADD_FAILURE() << "opened";
    } catch (const ports::PortOpenError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(testsupport::liveLibusbContexts(), 0);
    for (const auto& device : devices) {
      EXPECT_FALSE(device->open());
      EXPECT_FALSE(device->claimed());
    }
  }
}

// The kernel takes the configuration as the chain of descriptors that
// wTotalLength spans, and the interface's endpoints as its bNumEndpoints
// descriptors that follow it: the back-end's interface and endpoints must be
// there as it uses them.
TEST(Ch341a, TheDeviceDescribesTheIdentityInterfaceAndEndpointsTheBackEndUses) {
  sim::Adapter emptyAdapter;
  const Ch341aDevice device(emptyAdapter, Ch341aPort::defaultWiring());
  const std::vector<std::uint8_t> identity = device.deviceDescriptor();
  ASSERT_EQ(identity.size(), 18u);
  EXPECT_EQ(identity[0], 18);
  EXPECT_EQ(identity[1], 0x01);
  EXPECT_EQ(identity[8] | identity[9] << 8, ports::ch341a::kVendorId);
  EXPECT_EQ(identity[10] | identity[11] << 8, ports::ch341a::kProductId);
  EXPECT_EQ(identity[17], 1);  // configurations

  const std::vector<std::uint8_t> configuration = device.configurationDescriptor();
  ASSERT_GE(configuration.size(), 9u);
  EXPECT_EQ(configuration[2] | configuration[3] << 8, static_cast<int>(configuration.size()));
  std::vector<std::vector<std::uint8_t>> chain;
  for (std::size_t at = 0; at < configuration.size(); at += configuration[at]) {
    ASSERT_GE(configuration[at], 2) << "at " << at;
    ASSERT_LE(at + configuration[at], configuration.size()) << "at " << at;
    chain.emplace_back(configuration.begin() + static_cast<std::ptrdiff_t>(at),
                       configuration.begin() + static_cast<std::ptrdiff_t>(at + configuration[at]));
  }
  ASSERT_EQ(chain.size(), 2u + 3u);  // configuration, interface, three endpoints
  EXPECT_EQ(chain[0][4], 1);         // interfaces
  EXPECT_EQ(chain[1][1], 0x04);
  EXPECT_EQ(chain[1][2], ports::ch341a::kInterface);
  EXPECT_EQ(chain[1][4], 3);  // endpoints
  const struct {
    unsigned char address;
    int type;  // bulk 2, interrupt 3
    int maxPacketBytes;
  } endpoints[] = {
      {ports::ch341a::kBulkIn, 2, static_cast<int>(ports::ch341a::kPacketBytes)},
      {ports::ch341a::kBulkOut, 2, static_cast<int>(ports::ch341a::kPacketBytes)},
      {Ch341aDevice::kInterruptIn, 3, 8},
  };
  for (std::size_t i = 0; i < std::size(endpoints); ++i) {
    const std::vector<std::uint8_t>& endpoint = chain[2 + i];
    SCOPED_TRACE(i);
    ASSERT_EQ(endpoint.size(), 7u);
    EXPECT_EQ(endpoint[1], 0x05);
    EXPECT_EQ(endpoint[2], endpoints[i].address);
    EXPECT_EQ(endpoint[3], endpoints[i].type);
    EXPECT_EQ(endpoint[4] | endpoint[5] << 8, endpoints[i].maxPacketBytes);
  }
}

}  // namespace
