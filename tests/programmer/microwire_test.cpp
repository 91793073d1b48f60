// The line-level behaviour of the instruction frames on the simulated adapter:
// settle waits, the data register, clock counts, masking, wrap and the other
// socket's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/clock.h"
#include "platform/hex_digits.h"
#include "platform/port.h"
#include "programmer/chip_geometry.h"
#include "programmer/instructions.h"
#include "programmer/microwire.h"
#include "support/sim_session.h"

namespace {

using testsupport::SimSession;

// The chip a session starts with: a 93C46 in socket 1, 8-bit words.
constexpr ChipInSocket k93C46{ChipType::k93C46, 1, Organisation::Words8};

// Counts a session's waits. Every logged event must be "delay 500", so the returned number can
// stand for settle waits and nothing else; an empty log gives 0.
long settleWaits(const SimSession& session) {
  const auto events = session.events();
  EXPECT_TRUE(std::all_of(events.begin(), events.end(), [](const std::string& e) { return e == "delay 500"; }));
  return static_cast<long>(events.size());
}

// One instruction or select, sent by a callable so that a single loop can run them all, with the
// number of settle waits it must cause.
struct SettleCase {
  const char* name;
  std::function<void(Microwire& bus)> frame;
  long waits;
};

// Of the settle values tried, 1 alone brings a wait: 2 brings none, just like 0. EWEN, EWDS, ERAL
// and WRAL take no settle argument and wait once, while ERASE does not wait.
TEST(Microwire, SettleWaitOnlyWhereDue) {
  const SettleCase cases[] = {
      {"select settle 0", [](Microwire& bus) { selectChip(bus, k93C46, 0); }, 0},
      {"select settle 1", [](Microwire& bus) { selectChip(bus, k93C46, 1); }, 1},
      {"select settle 2", [](Microwire& bus) { selectChip(bus, k93C46, 2); }, 0},
      {"read settle 0", [](Microwire& bus) { issueRead(bus, k93C46, 3, 0); }, 0},
      {"read settle 1", [](Microwire& bus) { issueRead(bus, k93C46, 3, 1); }, 1},
      {"write settle 0", [](Microwire& bus) { issueWrite(bus, k93C46, 3, 7, 0); }, 0},
      {"write settle 1", [](Microwire& bus) { issueWrite(bus, k93C46, 3, 7, 1); }, 1},
      {"erase", [](Microwire& bus) { issueErase(bus, k93C46, 3); }, 0},
      {"ewen", [](Microwire& bus) { issueEwen(bus, k93C46); }, 1},
      {"ewds", [](Microwire& bus) { issueEwds(bus, k93C46); }, 1},
      {"eral", [](Microwire& bus) { issueEral(bus, k93C46); }, 1},
      {"wral", [](Microwire& bus) { issueWral(bus, k93C46, 9); }, 1},
  };
  for (const SettleCase& c : cases) {
    // A new session for each case starts with an empty event log, so waits from one frame are not
    // counted for the next.
    SimSession session;
    Microwire& bus = session.adapter();
    // The cases that expect 0 waits would prove nothing if the log had not been opened, so this
    // stops the test.
    ASSERT_TRUE(session.logOpened());
    c.frame(bus);
    EXPECT_EQ(settleWaits(session), c.waits) << c.name;
  }
}

TEST(Microwire, SettleWaitComesAfterChipSelect) {
  SimSession session;
  Microwire& bus = session.adapter();
  selectChip(bus, k93C46, 1);
  EXPECT_EQ(session.port().readData(), 0x01);
  EXPECT_EQ(session.events(), std::vector<std::string>{"delay 500"});
}

// Filling the register with ones before each select shows that selecting does not build on the old
// levels. Socket 1 with 8-bit words leaves 0x01, its CS alone; socket 2 with 16-bit words leaves
// 0x90, which is CS (0x10) and ORG (0x80).
TEST(Microwire, DataRegisterAfterSelect) {
  SimSession session;
  Microwire& bus = session.adapter();
  session.port().writeData(0xFF);
  selectChip(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8}, 0);
  EXPECT_EQ(session.port().readData(), 0x01);
  session.port().writeData(0xFF);
  selectChip(bus, ChipInSocket{ChipType::k93C46, 2, Organisation::Words16}, 0);
  EXPECT_EQ(session.port().readData(), 0x90);
}

TEST(Microwire, ShiftOutSendsTheLowBitsMostSignificantFirst) {
  SimSession session;
  Microwire& bus = session.adapter();
  selectChip(bus, k93C46, 0);
  // Forgets the writes made by the select but leaves the line levels alone, which is why CS (0x01)
  // is still set in each expected value below.
  session.port().clear();
  shiftOut(bus, k93C46, 0xFFF6, 3);  // only 110 goes out
  // Both DI lines cleared first; then per bit DI (for a 1), CLK high, CLK low, DI low.
  const std::vector<std::uint8_t> expected = {0x01,                    //
                                              0x05, 0x07, 0x05, 0x01,  // 1
                                              0x05, 0x07, 0x05, 0x01,  // 1
                                              0x03, 0x01, 0x01};       // 0
  EXPECT_EQ(session.port().writes(), expected);
}

// Every write to the data register but the first of selectChip is a read of
// it followed by a write that changes at most one line, so the other socket
// keeps its levels.
TEST(Microwire, EveryLineChangeIsAReadModifyWrite) {
  using Frame = std::function<void(Microwire&, const ChipInSocket&)>;
  // Every frame takes the chip as a parameter, so that the same list can be run on either socket.
  const std::pair<const char*, Frame> frames[] = {
      {"read", [](Microwire& bus, const ChipInSocket& chip) { issueRead(bus, chip, 5, 0); }},
      {"write", [](Microwire& bus, const ChipInSocket& chip) { issueWrite(bus, chip, 5, 0xA5, 0); }},
      {"erase", [](Microwire& bus, const ChipInSocket& chip) { issueErase(bus, chip, 5); }},
      {"ewen", [](Microwire& bus, const ChipInSocket& chip) { issueEwen(bus, chip); }},
      {"ewds", [](Microwire& bus, const ChipInSocket& chip) { issueEwds(bus, chip); }},
      {"eral", [](Microwire& bus, const ChipInSocket& chip) { issueEral(bus, chip); }},
      {"wral", [](Microwire& bus, const ChipInSocket& chip) { issueWral(bus, chip, 0x5A); }},
  };
  for (const std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}})
    for (const auto& [name, frame] : frames) {
      SimSession session;
      Microwire& bus = session.adapter();
      const ChipInSocket chip{block == 1 ? ChipType::k93C46 : ChipType::k93C66, block, Organisation::Words16};
      // Programming must be enabled before the write, erase, ERAL and WRAL frames can take effect.
      // The clear that follows drops this EWEN's own accesses, leaving only those of the frame
      // under test.
      issueEwen(bus, chip);
      session.port().clear();
      frame(bus, chip);
      const std::vector<testsupport::PortAccess>& accesses = session.port().accesses();
      int selects = 0;
      for (std::size_t i = 0; i < accesses.size(); ++i) {
        if (accesses[i].kind != testsupport::PortAccess::Kind::WriteData) continue;
        // The access just before a write tells the two kinds apart: a write with no read directly
        // ahead of it can only be the select's, and that one must set the register to 0.
        const bool readFirst = i > 0 && accesses[i - 1].kind == testsupport::PortAccess::Kind::ReadData;
        if (!readFirst) {
          EXPECT_EQ(accesses[i].value, 0) << name << " block " << int{block} << " write " << i;
          ++selects;
          continue;
        }
        // The XOR holds the lines that differ, and ANDing it with itself minus one gives 0 when at
        // most one bit is set. From 0x05 to 0x07 the XOR is 0x02, and 0x02 & 0x01 is 0; two
        // changed lines, say 0x06, would give 0x06 & 0x05 = 0x04 and fail.
        const std::uint8_t changed = accesses[i - 1].value ^ accesses[i].value;
        EXPECT_EQ(changed & (changed - 1), 0) << name << " block " << int{block} << " write " << i;
      }
      // A second plain write within a frame would wipe the other socket's levels again, so exactly
      // one is allowed, even in frames that go on to wait for ready.
      EXPECT_EQ(selects, 1) << name << " block " << int{block};
    }
}

// A frame clocks a start bit and two opcode bits, then the address, then any data. The 93C66 with
// 8-bit words has 9 address bits and 8 data bits, so a read takes 20 pulses; EWEN on the 93C57
// with 16-bit words has 7 address bits and no data, so it takes 10.
TEST(Microwire, ClockPulsesPerFrame) {
  SimSession session(testsupport::simOptions("93C57,93C66"));
  Microwire& bus = session.adapter();
  issueRead(bus, ChipInSocket{ChipType::k93C66, 2, Organisation::Words8}, 5, 0);
  EXPECT_EQ(session.port().risingEdges(kSocketLines[1].clk), 3 + 9 + 8);
  session.port().clear();
  issueEwen(bus, ChipInSocket{ChipType::k93C57, 1, Organisation::Words16});
  EXPECT_EQ(session.port().risingEdges(kSocketLines[0].clk), 3 + 7);
}

// 300 is 0x12C; an 8-bit word keeps the low byte 0x2C, which is 44.
TEST(Microwire, ValueIsMaskedToTheWordWidth) {
  SimSession session;
  Microwire& bus = session.adapter();
  issueEwen(bus, k93C46);
  issueWrite(bus, k93C46, 10, 300, 0);
  EXPECT_EQ(issueRead(bus, k93C46, 10, 0), 44);
}

// With 8-bit words the 93C46 takes 7 address bits, so 128 (binary 10000000) loses its top bit and
// reads address 0.
TEST(Microwire, AddressWrapsToItsLowBits) {
  SimSession session;
  Microwire& bus = session.adapter();
  issueEwen(bus, k93C46);
  EXPECT_EQ(issueWrite(bus, k93C46, 0, 0x5A, 0), ReadyWait::Ready);
  EXPECT_EQ(issueRead(bus, k93C46, 128, 0), 0x5A);
}

TEST(Microwire, SocketTwoLeavesSocketOneLinesAlone) {
  SimSession session;
  Microwire& bus = session.adapter();
  // Socket 1's DI is left out because shiftOut clears the DI lines of both sockets first, so a
  // high level there would not last.
  const std::uint8_t socketOne = kSocketLines[0].cs | kSocketLines[0].clk | kSocketLines[0].org;
  session.port().writeData(socketOne);
  const ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words8};
  session.port().clear();
  // The building blocks are called directly, without selectChip, because its first write clears
  // the whole register and would take socket 1's lines with it.
  clockPulse(bus, chip);
  // 0x2AA is 1010101010 in ten bits, so socket 2's DI is driven to both levels.
  shiftOut(bus, chip, 0x2AA, 10);
  shiftIn(bus, chip, 16);
  waitReady(bus, chip);
  for (std::uint8_t value : session.port().writes()) EXPECT_EQ(value & 0x0F, socketOne);
}

// From 0xFF only bits 0 and 4, the two CS lines, go low. CLK and DI stay high as well as ORG, so
// deselecting changes nothing but the selection.
TEST(Microwire, DeselectKeepsTheOrgLines) {
  SimSession session;
  Microwire& bus = session.adapter();
  session.port().writeData(0xFF);
  deselectChip(bus);
  EXPECT_EQ(session.port().readData(), 0xEE);
}

TEST(Microwire, ShiftInTakesDoAsItIs) {
  SimSession session(testsupport::simOptions("none,93C66"));
  Microwire& bus = session.adapter();
  // The bit count passed in decides how much is read, not the chip's word width: 16 bits come back
  // although the chip is described as having 8-bit words.
  EXPECT_EQ(shiftIn(bus, k93C46, 16), 65535);  // empty socket: the pull-up
}

// A chip that never shows ready is given up on, but only after the longest
// busy time of its part: the 93C76/86's WRAL takes twice the smaller parts'.
TEST(Microwire, ReadyWaitIsBoundedByThePart) {
  struct Case {
    const char* chip;
    std::uint64_t leastWaitMicros;
  };
  for (const Case& c : {Case{"93C46", 50'000}, Case{"93C86", 100'000}}) {
    SCOPED_TRACE(c.chip);
    ports::PortSettings options = testsupport::simOptions(std::string(c.chip) + ",none");
    options.sim.faults = {"1:stuck-busy"};
    SimSession session(options);
    Microwire& bus = session.adapter();
    const ChipInSocket chip{*chipTypeOfName(c.chip), 1, Organisation::Words8};
    issueEwen(bus, chip);
    // The wait is measured in real time, and only its lower bound is checked, so a slow machine
    // cannot fail the test.
    platform::SteadyClock clock;
    const std::uint64_t start = clock.nowMicros();
    EXPECT_EQ(issueWrite(bus, chip, 1, 0x77, 0), ReadyWait::TimedOut);
    EXPECT_GE(clock.nowMicros() - start, c.leastWaitMicros);
    // Giving up must still end the frame properly: 0x11 covers the CS bits of both sockets, and
    // neither may stay high.
    EXPECT_EQ(session.port().readData() & 0x11, 0);
    // The word was stored even though ready never showed, so TimedOut does not mean that the chip
    // is unchanged.
    EXPECT_EQ(issueRead(bus, chip, 1, 0), 0x77);
  }
}

TEST(Microwire, ShiftInWithDoHeldLow) {
  ports::PortSettings options = testsupport::simOptions();
  options.sim.faults = {"1:stuck-busy"};
  SimSession session(options);
  Microwire& bus = session.adapter();
  issueEwen(bus, k93C46);
  // The fault shows only once a programming cycle has begun, hence the EWEN and ERASE before the
  // chip is selected again.
  issueErase(bus, k93C46, 0);
  selectChip(bus, k93C46, 0);  // DO shows the stuck busy line until a start bit
  EXPECT_EQ(shiftIn(bus, k93C46, 16), 0);
}

struct ReadTextCase {
  int mode;  // 1..2
  std::uint16_t word;
  const char* hex;
  const char* decimal;
};

// The text has no leading zeros, yet zero itself still gives "0". In mode 1 the word 0xFFFF is cut
// to eight bits on its way through the chip, so it comes back as FF, or 255. Each case overwrites
// the same address, 42, with no erase in between.
TEST(Microwire, ReadText) {
  const ReadTextCase cases[] = {
      {2, 0, "0", "0"},          {2, 171, "AB", "171"},    {2, 65535, "FFFF", "65535"},
      {2, 4096, "1000", "4096"}, {1, 0xFFFF, "FF", "255"}, {1, 7, "7", "7"},
  };
  SimSession session(testsupport::simOptions("93C66,none"));
  Microwire& bus = session.adapter();
  for (const ReadTextCase& c : cases) {
    const ChipInSocket chip{ChipType::k93C66, 1, *organisationOfNumber(c.mode)};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 42, c.word, 0);
    const std::uint16_t word = issueRead(bus, chip, 42, 0);
    EXPECT_EQ(hexDigitText(word), c.hex);
    EXPECT_EQ(std::to_string(word), c.decimal);
  }
}

// Nothing pulls DO low, so every bit reads as 1. An erased chip gives the same words, so a read
// alone cannot tell it from an empty socket.
TEST(Microwire, EmptySocketReadsAllOnes) {
  SimSession session(testsupport::simOptions("none,none"));
  Microwire& bus = session.adapter();
  EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words8}, 0, 0), 0xFF);
  EXPECT_EQ(issueRead(bus, ChipInSocket{ChipType::k93C46, 1, Organisation::Words16}, 0, 0), 0xFFFF);
}

}  // namespace

namespace {

// A data register and nothing else, counting its writes.
class DataRegister final : public platform::ParallelPort {
 public:
  // The starting level is set without passing through writeData, so it does not count as a write.
  explicit DataRegister(std::uint8_t data) : data_(data) {}
  void writeData(std::uint8_t value) override {
    data_ = value;
    ++writes_;
  }
  std::uint8_t readData() override { return data_; }
  std::uint8_t readStatus() override { return 0xFF; }
  std::uint8_t data() const { return data_; }
  int writes() const { return writes_; }

 private:
  std::uint8_t data_;
  int writes_ = 0;
};

}  // namespace

// An exit in the middle of a frame leaves neither chip selected: CS of
// socket 1 (data bit 0) and of socket 2 (data bit 4) low, every other line
// as it was; with nothing selected the port is not written at all.
TEST(Microwire, ReleasingBothSocketsDropsEachChipSelect) {
  struct Case {
    std::uint8_t before;
    std::uint8_t after;
  };
  // 0x1E and 0xE1 each have one CS high among other high lines, which must survive. 0xEE has every
  // line high except the two CS lines, so there is nothing to release.
  const Case cases[] = {
      {0x01, 0x00}, {0x10, 0x00}, {0x11, 0x00}, {0xFF, 0xEE}, {0x1E, 0x0E}, {0xE1, 0xE0}, {0xEE, 0xEE}, {0x00, 0x00},
  };
  for (const Case& c : cases) {
    DataRegister port(c.before);
    releaseBothSockets(port);
    EXPECT_EQ(port.data(), c.after) << std::hex << int{c.before};
    // Both chip selects fall in one write: 0x11 and 0xFF count 1, not 2, while 0xEE and 0x00 count
    // 0.
    EXPECT_EQ(port.writes(), (c.before & 0x11) != 0 ? 1 : 0) << std::hex << int{c.before};
  }
}
