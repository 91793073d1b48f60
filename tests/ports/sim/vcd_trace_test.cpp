// --trace: every port access as a VCD waveform, DO as a logic analyser on the
// line would show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/clock.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "ports/trace/vcd_trace.h"
#include "programmer/instructions.h"
#include "support/fake_ppdev.h"
#include "support/program_run.h"
#include "support/sim_session.h"
#include "support/vcd_reader.h"

namespace {

using testsupport::readVcd;
using testsupport::VcdDump;

// The times of a wire's changes to level.
std::vector<std::uint64_t> timesOf(const VcdDump& dump, const std::string& wire, char level) {
  std::vector<std::uint64_t> times;
  for (const auto& [time, value] : dump.changes.at(wire))
    if (value == level) times.push_back(time);
  return times;
}

std::set<std::uint64_t> risingTimes(const VcdDump& dump, const std::string& wire) {
  const std::vector<std::uint64_t> times = timesOf(dump, wire, '1');
  return {times.begin(), times.end()};
}

std::string bitsOf(unsigned word, int count) {
  std::string bits;
  for (int bit = count - 1; bit >= 0; --bit) bits += (word >> bit) & 1 ? '1' : '0';
  return bits;
}

TEST(VcdTrace, OneStepPerAccessChangesOnly) {
  testsupport::WorkArea area;
  ports::PortSettings options = testsupport::simOptions("93C46,93C66", area.simDir());
  options.traceFile = area.path("trace.vcd");
  std::size_t accesses = 0;
  {
    testsupport::SimSession session(options);
    Microwire& bus = session.adapter();
    ChipInSocket chip{ChipType::k93C46, 1, Organisation::Words8};
    issueRead(bus, chip, 0, 0);
    accesses = session.port().accesses().size();
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  EXPECT_EQ(dump.timescale, "1us");
  EXPECT_EQ(dump.wires,
            (std::vector<std::string>{"cs1", "clk1", "di1", "org1", "do1", "cs2", "clk2", "di2", "org2", "do2"}));
  EXPECT_EQ(dump.risingEdges("clk1"), 3 + 7 + 8);
  EXPECT_EQ(dump.risingEdges("clk2"), 0);
  EXPECT_EQ(dump.risingEdges("cs1"), 1);
  EXPECT_EQ(dump.times.back(), accesses + 1);  // the closing stamp follows the last access
  EXPECT_TRUE(std::is_sorted(dump.times.begin(), dump.times.end()));
  for (const auto& [wire, changes] : dump.changes)
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_NE(changes[i].second, changes[i - 1].second) << wire;
  // DO of the erased chip: the pull-up from the first access, the dummy zero
  // from the rising edge of the last address bit, the first data bit (1) from
  // the next rising edge on.
  const std::vector<std::uint64_t> rises = timesOf(dump, "clk1", '1');
  ASSERT_EQ(rises.size(), 18u);
  EXPECT_EQ(dump.changes.at("do1"),
            (std::vector<std::pair<std::uint64_t, char>>{{0, 'x'}, {1, '1'}, {rises[9], '0'}, {rises[10], '1'}}));
  EXPECT_EQ(dump.changes.at("do2"), (std::vector<std::pair<std::uint64_t, char>>{{0, 'x'}, {1, '1'}}));
}

// On the simulated adapter DO changes where the chip changes it: at CLK
// rising edges while it shifts out, at the CS edge that shows busy, and at
// the first access after the write cycle; never at a status read of its own.
TEST(VcdTrace, SimulatedDataOutChangesWhereTheChipDrivesIt) {
  testsupport::WorkArea area;
  ports::PortSettings options = testsupport::simOptions("93C46,93C66", area.simDir());
  options.sim.writeMicros = 20000;  // far longer than the two accesses from CS low to CS high
  options.traceFile = area.path("trace.vcd");
  {
    testsupport::SimSession session(options);
    Microwire& bus = session.adapter();
    ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words16};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 0x12, 0xA55A, 0);
    EXPECT_EQ(issueRead(bus, chip, 0x12, 0), 0xA55A);
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  const std::vector<testsupport::MicrowireFrame> frames = testsupport::microwireFrames(dump, 2);
  ASSERT_EQ(frames.size(), 4u);  // EWEN, WRITE, its ready wait, READ
  EXPECT_EQ(frames[3].sent, "110" + bitsOf(0x12, 8) + bitsOf(0, 16));
  // Undriven (pull-up) through opcode and address, the dummy 0 from the last
  // address bit's rising edge, then the word.
  EXPECT_EQ(frames[3].dataOut, std::string(10, '1') + "0" + bitsOf(0xA55A, 16));

  // Busy from the CS rise that starts the ready wait, ready at some access
  // during the polling; every other change at a CLK rising edge.
  const std::set<std::uint64_t> clockRises = risingTimes(dump, "clk2");
  const std::vector<std::uint64_t> selects = timesOf(dump, "cs2", '1');
  ASSERT_EQ(selects.size(), 4u);
  const std::vector<std::uint64_t> lows = timesOf(dump, "do2", '0');
  ASSERT_FALSE(lows.empty());
  EXPECT_EQ(lows.front(), selects[2]);
  const std::vector<std::uint64_t> highs = timesOf(dump, "do2", '1');
  const auto ready = std::upper_bound(highs.begin(), highs.end(), selects[2]);
  ASSERT_NE(ready, highs.end());
  EXPECT_GT(*ready, selects[2] + 1);
  EXPECT_LT(*ready, selects[3]);
  for (const auto& [time, level] : dump.changes.at("do2"))
    if (time > selects[3]) {
      EXPECT_TRUE(clockRises.contains(time) || level == '1') << time;
    }
}

// A port that holds its status samples back until they are collected, as a
// USB device sends a frame in one transfer; the lines are the simulated
// adapter's. It counts how it is used.
class BatchingPort final : public platform::ParallelPort {
 public:
  explicit BatchingPort(platform::ParallelPort& lines) : lines_(lines) {}
  void writeData(std::uint8_t value) override { lines_.writeData(value); }
  std::uint8_t readData() override { return lines_.readData(); }
  std::uint8_t readStatus() override {
    ++statusReads;
    return lines_.readStatus();
  }
  void sampleStatus() override { held_.push_back(lines_.readStatus()); }
  void collectSamples(std::vector<std::uint8_t>& out) override {
    ++collections;
    out.insert(out.end(), held_.begin(), held_.end());
    held_.clear();
  }
  void flush() override { ++flushes; }
  bool holdsAccessesBack() const override { return true; }

  int statusReads = 0, collections = 0, flushes = 0;

 private:
  platform::ParallelPort& lines_;
  std::vector<std::uint8_t> held_;
};

// On a port without a monitor, a word's deferred samples still go to the
// port as samples, and once collected each value shows from the CLK rising
// edge of its bit.
TEST(VcdTrace, RealPortSamplesPassThroughAndLandAtTheirRisingEdges) {
  testsupport::WorkArea area;
  platform::SteadyClock clock;
  sim::Adapter adapter(ports::simConfig(testsupport::simOptions("93C46,93C66", area.simDir()).sim), clock);
  BatchingPort batching(adapter);
  {
    ports::VcdTrace trace(batching, area.path("trace.vcd"));
    const ChipInSocket chip{ChipType::k93C46, 1, Organisation::Words16};
    testsupport::runInProcess(area, "", trace, [&chip](Microwire& bus) {
      issueEwen(bus, chip);
      issueWrite(bus, chip, 3, 0x8421, 0);
    });
    const int readsBefore = batching.statusReads;
    testsupport::runInProcess(area, "", trace,
                              [&chip](Microwire& bus) { EXPECT_EQ(issueRead(bus, chip, 3, 0), 0x8421); });
    EXPECT_EQ(batching.statusReads, readsBefore);  // the word's bits were sampled, not read one by one
    EXPECT_EQ(batching.collections, 1);
    EXPECT_GE(batching.flushes, 1);  // the settle waits and the end of the run send what is held
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  const std::vector<testsupport::MicrowireFrame> frames = testsupport::microwireFrames(dump, 1);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3].dataOut.substr(frames[3].dataOut.size() - 16), bitsOf(0x8421, 16));
  const std::set<std::uint64_t> clockRises = risingTimes(dump, "clk1");
  const std::uint64_t readFrame = timesOf(dump, "cs1", '1').back();
  for (const auto& [time, level] : dump.changes.at("do1"))
    if (time > readFrame) {
      EXPECT_TRUE(clockRises.count(time)) << time;
    }
}

// A port whose status register gives the values it was told, in order.
class ScriptedStatusPort final : public platform::ParallelPort {
 public:
  explicit ScriptedStatusPort(std::vector<std::uint8_t> answers) : answers_(std::move(answers)) {}
  void writeData(std::uint8_t value) override { data_ = value; }
  std::uint8_t readData() override { return data_; }
  std::uint8_t readStatus() override { return answers_.at(next_++); }

 private:
  std::vector<std::uint8_t> answers_;
  std::size_t next_ = 0;
  std::uint8_t data_ = 0;
};

// A real port's value read in a frame shows from the frame's last CLK rising
// edge; one read outside a frame, or in a frame before its first rising edge,
// shows at the read. Of two values for one step the later read wins, even
// when the earlier one was a sample collected after it.
TEST(VcdTrace, RealPortValuesGoToTheLastRisingEdgeOfTheFrame) {
  testsupport::WorkArea area;
  // All high; DO1 low; DO2 low, DO1 high; DO1 low (sampled); all high (read after it).
  ScriptedStatusPort port({0xFF, 0xDF, 0xEF, 0xDF, 0xFF});
  {
    ports::VcdTrace trace(port, area.path("trace.vcd"));
    trace.writeData(0x00);  // 1
    trace.readStatus();     // 2: no frame
    trace.writeData(0x01);  // 3: CS1 high
    trace.readStatus();     // 4: before the first rising edge
    trace.writeData(0x03);  // 5: CLK1 rises
    trace.writeData(0x01);  // 6
    trace.readStatus();     // 7: socket 1 in its frame, socket 2 outside one
    trace.writeData(0x03);  // 8: CLK1 rises again
    trace.sampleStatus();   // 9
    trace.readStatus();     // 10
    std::vector<std::uint8_t> samples;
    trace.collectSamples(samples);
    EXPECT_EQ(samples, std::vector<std::uint8_t>{0xDF});
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  using Changes = std::vector<std::pair<std::uint64_t, char>>;
  EXPECT_EQ(dump.changes.at("do1"), (Changes{{0, 'x'}, {2, '1'}, {4, '0'}, {5, '1'}}));
  EXPECT_EQ(dump.changes.at("do2"), (Changes{{0, 'x'}, {2, '1'}, {7, '0'}, {9, '1'}}));
  EXPECT_EQ(dump.times, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));  // in order, each once
}

// The same instructions on the simulated adapter and on ppdev (the fake
// device answering from a simulated adapter) give the same port accesses and
// the same DO within frames; only the ready/busy polling may differ in time.
TEST(VcdTrace, SimulatorAndPpdevTracesAgree) {
  const std::function<void(Microwire&)> instructions = [](Microwire& bus) {
    ChipInSocket chip{ChipType::k93C66, 2, Organisation::Words16};
    issueEwen(bus, chip);
    issueWrite(bus, chip, 0xFF, 0xC0DE, 0);
    EXPECT_EQ(issueRead(bus, chip, 0xFF, 0), 0xC0DE);
    EXPECT_EQ(issueRead(bus, chip, 0, 0), 0xFFFF);
    issueEwds(bus, chip);
  };
  testsupport::WorkArea simArea, ppdevArea;
  platform::SteadyClock clock;
  ports::PortSettings options = testsupport::simOptions("93C46,93C66", simArea.simDir());
  options.sim.writeMicros = 1000;
  options.traceFile = simArea.path("trace.vcd");
  {
    ports::PortBackend simulated(options, clock);
    testsupport::runInProcess(simArea, "", simulated.port(), instructions);
  }
  {
    options.sim.dir = ppdevArea.simDir();
    sim::Adapter adapter(ports::simConfig(options.sim), clock);
    testsupport::FakePpdev device(adapter);
    ports::PortSettings real;
    real.port = std::string("ppdev:") + testsupport::FakePpdev::kDevice;
    real.traceFile = ppdevArea.path("trace.vcd");
    ports::PortBackend ppdev(real, clock);
    testsupport::runInProcess(ppdevArea, "", ppdev.port(), instructions);
  }
  const VcdDump simTrace = readVcd(simArea.readFile("trace.vcd"));
  const VcdDump ppdevTrace = readVcd(ppdevArea.readFile("trace.vcd"));
  EXPECT_EQ(testsupport::inputLineStates(simTrace), testsupport::inputLineStates(ppdevTrace));
  for (const int socket : {1, 2}) {
    SCOPED_TRACE(socket);
    const auto simFrames = testsupport::microwireFrames(simTrace, socket);
    const auto ppdevFrames = testsupport::microwireFrames(ppdevTrace, socket);
    ASSERT_EQ(simFrames.size(), ppdevFrames.size());
    for (std::size_t i = 0; i < simFrames.size(); ++i)
      EXPECT_EQ(simFrames[i].sent, ppdevFrames[i].sent) << "frame " << i;
    // DO is what a READ frame reads.
    EXPECT_EQ(testsupport::wordsRead(simTrace, socket), testsupport::wordsRead(ppdevTrace, socket));
  }
}

TEST(VcdTrace, UnwritableTraceFileStopsBeforeGraphics) {
  testsupport::WorkArea area;
  const auto run =
      testsupport::runBinaryRaw(area.root(), {"--headless", "--sim-dir", area.simDir(), "--trace",
                                              area.path("missing/trace.vcd"), "--screenshot", area.path("end.png")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing/trace.vcd"), std::string::npos) << run.err;
  EXPECT_FALSE(area.exists("end.png"));
}

}  // namespace
