// --trace: every port access as a VCD waveform.
#include <gtest/gtest.h>

#include <algorithm>

#include "programmer/instructions.h"
#include "programmer/device_settings.h"
#include "support/program_run.h"
#include "support/sim_session.h"
#include "support/vcd_reader.h"

namespace {

using testsupport::readVcd;
using testsupport::VcdDump;

TEST(VcdTrace, OneStepPerAccessChangesOnly) {
  testsupport::WorkArea area;
  host::HostOptions options = testsupport::simOptions("93C46,93C66", area.simDir());
  options.traceFile = area.path("trace.vcd");
  std::size_t accesses = 0;
  {
    testsupport::SimSession session(options);
    deviceSettings = {1, 1, 1};
    issueRead(0, 0, false);
    accesses = session.port().accesses().size();
  }
  const VcdDump dump = readVcd(area.readFile("trace.vcd"));
  EXPECT_EQ(dump.timescale, "1us");
  EXPECT_EQ(dump.wires, (std::vector<std::string>{"cs1", "clk1", "di1", "org1", "do1", "cs2", "clk2", "di2", "org2",
                                                   "do2"}));
  EXPECT_EQ(dump.risingEdges("clk1"), 3 + 7 + 8);
  EXPECT_EQ(dump.risingEdges("clk2"), 0);
  EXPECT_EQ(dump.risingEdges("cs1"), 1);
  EXPECT_EQ(dump.times.back(), accesses + 1);  // the closing stamp follows the last access
  EXPECT_TRUE(std::is_sorted(dump.times.begin(), dump.times.end()));
  for (const auto& [wire, changes] : dump.changes)
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_NE(changes[i].second, changes[i - 1].second) << wire;
  // DO of the erased chip: the dummy zero, then eight ones.
  const auto& dataOut = dump.changes.at("do1");
  ASSERT_GE(dataOut.size(), 2u);
  EXPECT_EQ(dataOut.back().second, '1');
}

TEST(VcdTrace, UnwritableTraceFileStopsBeforeGraphics) {
  testsupport::WorkArea area;
  const auto run = testsupport::runBinaryRaw(area.root(), {"--headless", "--sim-dir", area.simDir(), "--trace",
                                                            area.path("missing/trace.vcd"), "--screenshot",
                                                            area.path("end.png")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing/trace.vcd"), std::string::npos) << run.err;
  EXPECT_FALSE(area.exists("end.png"));
}

}  // namespace
