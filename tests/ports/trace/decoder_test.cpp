// The port trace read by sigrok's microwire and eeprom93xx decoders, as a
// logic-analyser user reads it: every instruction, address and word sent and
// read, for every chip type, organisation and socket, on the simulated
// adapter (the built binary) and on the ppdev back-end (in this process,
// through the fake device).
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "host/options.h"
#include "platform/clock.h"
#include "ports/port_backend.h"
#include "ports/sim/adapter.h"
#include "programmer/chip_geometry.h"
#include "support/batch_in_process.h"
#include "support/fake_ppdev.h"
#include "support/program_run.h"
#include "support/sigrok_decode.h"
#include "support/sim_session.h"

namespace {

using testsupport::DecodedFrame;
using testsupport::DecodedTrace;
using testsupport::WorkArea;
using Items = std::vector<std::string>;

enum class Backend { Sim, Ppdev };

struct Combination {
  std::uint8_t chipType;  // as the settings dialog numbers it
  std::uint8_t mode;      // 1: 8-bit words, 2: 16-bit words
  int socket;
  Backend backend;

  const ChipGeometry& geometry() const {
    return chipGeometry(*chipTypeOfNumber(chipType), *organisationOfNumber(mode));
  }
  std::string chip() const { return std::string(chipName(*chipTypeOfNumber(chipType))); }
  std::string org() const { return mode == 2 ? "16" : "8"; }
  unsigned erased() const { return (1u << geometry().dataBits) - 1; }
  std::string name() const {
    return chip() + "x" + org() + "socket" + std::to_string(socket) + (backend == Backend::Sim ? "Sim" : "Ppdev");
  }
};

void PrintTo(const Combination& c, std::ostream* out) { *out << c.name(); }

std::string hexItem(const char* name, unsigned value) { return testsupport::sigrokdetail::hexItem(name, value); }
std::string hexOperand(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

Items writeItems(unsigned address, unsigned word) {
  return {"Write word", hexItem("Address", address), hexItem("Data", word)};
}
Items readItems(unsigned address, unsigned word) {
  return {"Read word", hexItem("Address", address), hexItem("Data", word)};
}

// A whole chip's worth of words, none of them the erased value, so that every
// one must be programmed.
std::vector<unsigned> imageWords(const Combination& c) {
  std::vector<unsigned> words(c.geometry().lastAddress + 1u);
  for (std::size_t a = 0; a < words.size(); ++a) {
    words[a] = static_cast<unsigned>(a * 0x9E37u + 0x1234u + c.socket) & c.erased();
    if (words[a] == c.erased()) words[a] ^= 1;
  }
  return words;
}

std::string bytesOf(const std::vector<unsigned>& words, std::uint8_t mode) {
  std::string bytes;
  for (const unsigned word : words) {
    if (mode == 2) bytes += static_cast<char>(word >> 8);
    bytes += static_cast<char>(word & 0xFF);
  }
  return bytes;
}

// The settings dialog (row 4) set to the combination, then the console (row 1).
std::string consoleKeys(const Combination& c, const std::vector<std::string>& lines) {
  std::string keys = "<Down><Down><Down><Enter>";
  for (int i = 1; i < c.chipType; ++i) keys += "<Enter>";
  keys += "<Down>";
  if (c.socket == 2) keys += "<Enter>";
  keys += "<Down>";
  if (c.mode == 2) keys += "<Enter>";
  keys += "<Esc><Up><Up><Up><Enter>";
  for (const std::string& line : lines) keys += line + "<Enter>";
  return keys + "END<Enter><Up><Enter>";  // END issues EWDS; then "Konec programu"
}

// Runs a part of the program against the combination's port with --trace
// into trace, the chips kept in the area's sim/ with no write-cycle time.
class TracedRun {
 public:
  TracedRun(const WorkArea& area, const Combination& c) : area_(area), c_(c) {}

  void console(const std::string& keys, const std::string& trace) {
    if (c_.backend == Backend::Sim) {
      const testsupport::BinaryRun run =
          testsupport::runBinary(area_, keys, {"--trace", trace, "--sim-chips", simChips(), "--sim-write-us", "0"});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      return;
    }
    onPpdev(trace,
            [&](platform::ParallelPort& port) { EXPECT_EQ(testsupport::runInProcess(area_, keys, port).exitCode, 0); });
  }

  void batch(std::vector<std::string> args, const std::string& trace) {
    args.insert(args.end() - 1, {"--chip", c_.chip(), "--org", c_.org(), "--socket", std::to_string(c_.socket)});
    if (c_.backend == Backend::Sim) {
      args.insert(args.end() - 1, {"--trace", trace});
      const testsupport::BinaryRun run = testsupport::runBinaryRaw(area_.root(), withPort(args));
      EXPECT_EQ(run.exitCode, 0) << run.err;
      return;
    }
    onPpdev(trace, [&](platform::ParallelPort& port) {
      testsupport::BatchRun run;
      testsupport::runInProcess(area_, "", port,
                                [&](Microwire& adapter) { run = testsupport::runBatchCommand(adapter, args); });
      EXPECT_TRUE(run.ran);
      EXPECT_EQ(run.exitCode, 0) << run.report;
    });
  }

 private:
  std::string simChips() const { return c_.chip() + "," + c_.chip(); }

  std::vector<std::string> withPort(std::vector<std::string> args) const {
    args.insert(args.end(), {"--sim-dir", area_.simDir(), "--sim-chips", simChips(), "--sim-write-us", "0"});
    return args;
  }

  // The ppdev back-end on the fake device, which answers from the simulated
  // adapter; the trace is complete when the function returns.
  template <typename Use>
  void onPpdev(const std::string& trace, Use use) {
    platform::SteadyClock clock;
    ports::PortSettings simulated = testsupport::simOptions(simChips(), area_.simDir());
    simulated.sim.writeMicros = 0;
    sim::Adapter adapter(ports::simConfig(simulated.sim), clock);
    testsupport::FakePpdev device(adapter);
    ports::PortSettings options;
    options.port = std::string("ppdev:") + testsupport::FakePpdev::kDevice;
    options.traceFile = trace;
    ports::PortBackend backend(options, clock);
    use(backend.port());
  }

  const WorkArea& area_;
  const Combination c_;
};

class TraceDecodes : public ::testing::TestWithParam<Combination> {
 protected:
  DecodedTrace decode(const std::string& trace) {
    const Combination& c = GetParam();
    DecodedTrace decoded = testsupport::decodeTrace(area_.path(trace), c.socket, c.geometry().addressBits,
                                                    c.geometry().dataBits, area_.path("decoder-errors.txt"));
    EXPECT_EQ(decoded.problems, "");
    return decoded;
  }

  WorkArea area_;
};

std::vector<Items> itemsOf(const DecodedTrace& trace) {
  std::vector<Items> items;
  for (const DecodedFrame& frame : trace.frames) items.push_back(frame.items);
  return items;
}

// The console works on the screens' chip types alone.
class ConsoleTraceDecodes : public TraceDecodes {};

TEST_P(ConsoleTraceDecodes, Instructions) {
  const Combination& c = GetParam();
  const unsigned last = c.geometry().lastAddress;
  const unsigned first = c.mode == 2 ? 0xBEEF : 0xA5;
  const unsigned atLast = c.mode == 2 ? 0xC0DE : 0x3C;
  TracedRun(area_, c).console(
      consoleKeys(c, {"EWEN", "WRITE 0." + hexOperand(first), "WRITE " + hexOperand(last) + "." + hexOperand(atLast),
                      "READ 0", "READ " + hexOperand(last), "ERASE 0", "READ 0", "EWDS"}),
      area_.path("console.vcd"));
  const std::vector<Items> expected = {
      {"Write enable"},         writeItems(0, first),    writeItems(last, atLast),
      readItems(0, first),      readItems(last, atLast), {"Erase word", hexItem("Address", 0)},
      readItems(0, c.erased()), {"Write disable"},       {"Write disable"},
  };
  EXPECT_EQ(itemsOf(decode("console.vcd")), expected);
}

// Follows the decoded frames on a model of the chip: every word read must be
// the one the chip holds, every programming instruction changes it as the
// chip does; it keeps the addresses read and written.
struct ChipModelCheck {
  explicit ChipModelCheck(std::vector<unsigned> start) : words(std::move(start)) {}

  std::vector<unsigned> words;
  bool enabled = false;
  std::set<unsigned> read, written;

  void follow(const DecodedTrace& trace, unsigned erased) {
    for (const DecodedFrame& frame : trace.frames) {
      SCOPED_TRACE(::testing::PrintToString(frame.items));
      ASSERT_FALSE(frame.items.empty());
      const std::string& op = frame.items.front();
      std::optional<unsigned> address;
      std::vector<unsigned> data;
      for (std::size_t i = 1; i < frame.items.size(); ++i) {
        const std::string& item = frame.items[i];
        ASSERT_TRUE(item.rfind("Address: 0x", 0) == 0 || item.rfind("Data: 0x", 0) == 0);
        const unsigned value = static_cast<unsigned>(std::stoul(item.substr(item.find("0x") + 2), nullptr, 16));
        if (item[0] == 'A')
          address = value;
        else
          data.push_back(value);
      }
      if (op == "Write enable" || op == "Write disable") {
        enabled = op == "Write enable";
      } else if (op == "Read word") {
        ASSERT_TRUE(address);
        // The chip probe ends its READ at the dummy 0: no word is read.
        if (data.empty()) continue;
        for (std::size_t k = 0; k < data.size(); ++k) {  // a sequential read goes on with the next words
          const unsigned at = static_cast<unsigned>((*address + k) % words.size());
          EXPECT_EQ(data[k], words[at]) << "address " << at;
          read.insert(at);
        }
      } else if (op == "Write word") {
        ASSERT_TRUE(address && data.size() == 1u);
        ASSERT_LT(*address, words.size());
        if (enabled) {
          words[*address] = data[0];
          written.insert(*address);
        }
      } else if (op == "Erase word") {
        ASSERT_TRUE(address && *address < words.size());
        if (enabled) words[*address] = erased;
      } else if (op == "Erase all memory") {
        if (enabled) words.assign(words.size(), erased);
      } else if (op == "Write all memory") {
        ASSERT_EQ(data.size(), 1u);
        if (enabled) words.assign(words.size(), data[0]);
      } else {
        ADD_FAILURE() << "unknown instruction " << op;
      }
    }
  }
};

TEST_P(TraceDecodes, WholeChipWriteAndRead) {
  const Combination& c = GetParam();
  const std::vector<unsigned> image = imageWords(c);
  area_.writeFile("image.bin", bytesOf(image, c.mode));
  TracedRun run(area_, c);
  run.batch({"write", "image.bin"}, area_.path("write.vcd"));
  run.batch({"read", "back.bin"}, area_.path("read.vcd"));
  EXPECT_EQ(area_.readFile("back.bin"), bytesOf(image, c.mode));

  ChipModelCheck chip(std::vector<unsigned>(image.size(), c.erased()));
  chip.follow(decode("write.vcd"), c.erased());
  EXPECT_EQ(chip.words, image);
  EXPECT_EQ(chip.written.size(), image.size());  // every word went through the trace
  EXPECT_FALSE(chip.enabled);

  ChipModelCheck reading(image);
  reading.follow(decode("read.vcd"), c.erased());
  EXPECT_EQ(reading.read.size(), image.size());
  EXPECT_TRUE(reading.written.empty());
}

// Chip types 1..lastChipType in both organisations and sockets on both back-ends.
std::vector<Combination> everyCombination(std::uint8_t lastChipType) {
  std::vector<Combination> combinations;
  for (const Backend backend : {Backend::Sim, Backend::Ppdev})
    for (std::uint8_t chipType = 1; chipType <= lastChipType; ++chipType)
      for (std::uint8_t mode = 1; mode <= kModeCount; ++mode)
        for (const int socket : {1, 2}) combinations.push_back({chipType, mode, socket, backend});
  return combinations;
}

INSTANTIATE_TEST_SUITE_P(EveryChip, TraceDecodes, ::testing::ValuesIn(everyCombination(kChipTypeCount)),
                         [](const auto& test) { return test.param.name(); });
INSTANTIATE_TEST_SUITE_P(EveryScreenChip, ConsoleTraceDecodes,
                         ::testing::ValuesIn(everyCombination(kScreenChipTypeCount)),
                         [](const auto& test) { return test.param.name(); });

}  // namespace
