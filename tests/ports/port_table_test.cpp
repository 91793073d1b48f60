// The table of port back-ends: which --port values it takes, the wiring
// --pins makes of each, and what --help and list --ports say about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "ports/port_backend.h"
#include "support/device_faults.h"
#include "support/port_forms.h"
#include "support/program_run.h"

namespace {

TEST(PortTable, PortValuesNameTheirBackEnd) {
  const struct {
    const char* port;
    const char* backend;  // nullptr: refused
  } cases[] = {
      {"sim", "sim"},
      {"sim:1", nullptr},
      {"ppdev:/dev/parport0", "ppdev"},
      {"ppdev:", nullptr},
      {"ppdev", nullptr},
      {"ch341a", "ch341a"},
      {"ch341a:2", "ch341a"},
      {"ch341a:0", nullptr},
      {"ch341a:x", nullptr},
      {"ch341a:", nullptr},
      {"ch341a:1x", nullptr},
      {"lpt1", nullptr},
      {"ftdi", "ftdi"},
      {"ftdi:FT1ZK0PA", "ftdi"},
      {"ftdi:", nullptr},
      {"gpio:gpiochip0", "gpio"},
      {"gpio:/dev/gpiochip4", "gpio"},
      {"gpio", nullptr},
      {"gpio:", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const ports::PortBackendEntry* entry = ports::backendOfPort(c.port);
    EXPECT_EQ(entry ? std::string(entry->name) : std::string("refused"), c.backend ? c.backend : "refused");
  }
}

// Each back-end is its folder under src/ports, with its entry, and has its
// line in CMakeLists.txt, with its build switch; its udev rule is a file of
// packaging/udev, which install puts in place. Checked both ways: every
// folder with an entry is a row, and every rule is a row's.
TEST(PortTable, EveryBackEndIsAFolderWithItsLineOfTheBuildAndItsUdevRule) {
  const std::filesystem::path source = PROG93_SOURCE_DIR;
  std::set<std::string> rules;
  for (const auto& file : std::filesystem::directory_iterator(source / "packaging/udev"))
    if (file.path().extension() == ".rules") rules.insert(file.path().filename().string());
  std::set<std::string> folders;
  for (const auto& folder : std::filesystem::directory_iterator(source / "src/ports")) {
    const std::string name = folder.path().filename().string();
    if (std::filesystem::exists(folder.path() / (name + "_entry.cpp"))) folders.insert(name);
  }
  std::ifstream cmake(source / "CMakeLists.txt");
  std::stringstream build;
  build << cmake.rdbuf();
  std::set<std::string> named;
  std::set<std::string> rows;
  for (const ports::PortBackendEntry& entry : ports::portBackends()) {
    SCOPED_TRACE(std::string(entry.name));
    rows.emplace(entry.name);
    if (!entry.udevRule.empty()) named.emplace(entry.udevRule);
    const std::string line = "\nprog93_port_backend(" + std::string(entry.name);
    if (entry.buildSwitch.empty()) {
      EXPECT_NE(entry.driver, nullptr) << "a back-end always built is in every build";
      EXPECT_NE(build.str().find(line + ")\n"), std::string::npos) << "CMakeLists.txt has no " << line;
    } else {
      const std::string switchName(entry.buildSwitch);
      const std::string withSwitch = line + " " + switchName.substr(std::string("PROG93_WITH_").size()) + " ";
      EXPECT_NE(build.str().find(withSwitch), std::string::npos) << "CMakeLists.txt has no " << withSwitch;
    }
    EXPECT_EQ(entry.driver == nullptr, !entry.leftOutBecause.empty());
  }
  EXPECT_EQ(rows, folders);
  EXPECT_EQ(named, rules);
}

TEST(PortTable, PinsApplyToTheUsbProgrammerOnly) {
  ports::PortSettings options;
  options.port = "ch341a";
  options.pins = "org1=d1";
  const ports::Wiring wiring = ports::wiringOf(options);
  EXPECT_EQ(wiring.pin(0, ports::Line::Org), 1);
  EXPECT_EQ(wiring.pin(0, ports::Line::Do), 7);
  options.pins = "org1=D6";
  EXPECT_THROW(ports::wiringOf(options), ports::WiringError);
  options.port = "sim";
  options.pins = "org1=5";
  EXPECT_THROW(ports::wiringOf(options), ports::WiringError);
}

TEST(PortTable, ListPortsAndHelpShowTheWiringAndWhatItLeavesOut) {
  testsupport::WorkArea area;
  const testsupport::BinaryRun list = testsupport::runBinaryRaw(area.root(), {"list", "--ports"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("--port ch341a[:N]: "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("  socket 1: CS D0, CLK D3, DI D5, DO D7, ORG not wired (the board fixes the organisation)\n"
                          "  socket 2: not wired\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("  socket 1: CS pin 2, CLK pin 3, DI pin 4, DO pin 12, ORG pin 5\n"), std::string::npos);
  const testsupport::BinaryRun help = testsupport::runBinaryRaw(area.root(), {"--help"});
  EXPECT_NE(help.out.find("ch341a[:N]: the Nth CH341A USB programmer attached (default 1), pins D0-D7, outputs "
                          "D0-D5; org1 not wired"),
            std::string::npos)
      << help.out;
}

TEST(PortTable, BadPinsAreAUsageErrorNamingTheReason) {
  testsupport::WorkArea area;
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--headless", "--port", "ch341a", "--pins", "do1=D5"},
       "prog93: --pins do1=D5: pin D5 carries both di1 and do1; give each line a pin of its own. See 'prog93 "
       "--help'.\n"},
      {{"blank", "--chip", "93C46", "--org", "8", "--port", "ch341a", "--pins", "org1=D7"},
       "prog93: blank: --pins org1=D7: pin D7 cannot be an output, as org1 needs. See 'prog93 blank --help'.\n"},
      {{"probe", "--port", "ftdi", "--pins",
        "cs1=none,clk1=none,di1=none,do1=none,cs2=none,clk2=none,di2=none,do2=none"},
       "prog93: probe: --pins cs1=none,clk1=none,di1=none,do1=none,cs2=none,clk2=none,di2=none,do2=none: no socket is "
       "wired; give one socket its cs, clk, di and do. See 'prog93 probe --help'.\n"},
      {{"--headless", "--pins", "cs1=3"},
       "prog93: --pins cs1=3: the wiring of --port sim is the adapter's own; --pins applies to USB and GPIO "
       "programmers. See 'prog93 --help'.\n"},
      {{"--port", "ch341a:0"},
       "prog93: --port ch341a:0 is not a port; give " + testsupport::builtPortForms() + ". See 'prog93 --help'.\n"},
      {{"list", "--ports", "--pins", "org1=D1"},
       "prog93: list: list does not use the programmer; leave out --pins. See 'prog93 list --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const testsupport::BinaryRun run = testsupport::runBinaryRaw(area.root(), c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.reason);
    EXPECT_EQ(run.out, "");
  }
}

// Every back-end this build has but the simulated adapter, which is always
// there, has its absent device among the device faults its test folder gives
// (a back-end left out takes its folder's tests with it).
TEST(NoDeviceCases, CoverEveryBackEndWithADevice) {
  const std::vector<testsupport::NoDeviceCase>& cases = testsupport::noDeviceCases();
  for (const ports::PortBackendEntry& entry : ports::portBackends()) {
    if (entry.name == "sim" || !entry.driver) continue;
    const bool covered = std::any_of(cases.begin(), cases.end(), [&](const testsupport::NoDeviceCase& c) {
      return ports::backendNamed(c.portArgs[1]) == &entry;
    });
    EXPECT_TRUE(covered) << "no case of a missing " << entry.name << " device";
  }
}

}  // namespace
