// The host options of the built program: usage errors, --help, --version.
#include <gtest/gtest.h>

#include "support/program_run.h"

using namespace testsupport;

TEST(HostOptions, HelpAndVersionExitZero) {
  WorkArea area;
  const BinaryRun help = runBinaryRaw(area.root(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--keys", "--shots", "--screenshot", "--log", "--port", "--sim-dir",
                             "--sim-chips", "--sim-write-us", "--sim-fault", "--trace", "--scale"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const BinaryRun version = runBinaryRaw(area.root(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("prog93"), std::string::npos);
}

TEST(HostOptions, BadOptionsAreUsageErrorsBeforeAnythingHappens) {
  WorkArea area;
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--scale", "zero"},
      {"--scale", "-1"},
      {"--port", "lpt1"},
      {"--sim-chips", "93C46"},
      {"--sim-chips", "93C46,93C99"},
      {"--sim-fault", "3:stuck-busy"},
      {"--headless", "--keys", "missing-file.txt"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const BinaryRun run = runBinaryRaw(area.root(), args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("prog93: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// One line: the reason, then where help is.
bool reasonThenHelp(const std::string& err, const std::string& reason) {
  return err.rfind("prog93: ", 0) == 0 && err.find(reason) != std::string::npos &&
         err.ends_with(" See 'prog93 --help'.\n") && err.find('\n') == err.size() - 1;
}

TEST(HostOptions, BadValuesGiveTheirReasonAndWhereHelpIs) {
  WorkArea area;
  EXPECT_TRUE(reasonThenHelp(runBinaryRaw(area.root(), {"--scale", "zero"}).err, "--scale zero is not a scale"));
  EXPECT_TRUE(reasonThenHelp(runBinaryRaw(area.root(), {"--headless", "--keys", "missing-file.txt"}).err,
                             "missing-file.txt"));
}

TEST(HostOptions, AnUnknownKeyTokenStopsBeforeTheProgramStarts) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Down><Sideways>");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(reasonThenHelp(run.err, "<Sideways>")) << run.err;
  EXPECT_FALSE(run.hasScreen);
  EXPECT_TRUE(run.log.empty());
}

TEST(HostOptions, AScreenshotThatCannotBeWrittenIsReportedAndNotLogged) {
  WorkArea area;
  area.writeFile("keys.txt", "<shot lost><Up><Enter>");
  const BinaryRun run = runBinaryRaw(area.root(), {"--headless", "--keys", area.path("keys.txt"), "--log",
                                                   area.path("events.log"), "--shots", area.path("missing"),
                                                   "--sim-dir", area.simDir()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("missing/lost.png"), std::string::npos) << run.err;
  EXPECT_EQ(area.readFile("events.log"), "exit 0\n");
}

TEST(HostOptions, KeysFromStandardInput) {
  WorkArea area;
  const BinaryRun run =
      runBinaryRaw(area.root(), {"--headless", "--keys", "-", "--sim-dir", area.simDir()}, "<Up><Enter>");
  EXPECT_EQ(run.exitCode, 0);
}
