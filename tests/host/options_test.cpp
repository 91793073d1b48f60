// The host options of the built program: usage errors, --help, --version.
#include <gtest/gtest.h>

#include "batch/image_files.h"
#include "support/batch_binary_runs.h"
#include "support/port_forms.h"
#include "support/program_run.h"

using namespace testsupport;

TEST(HostOptions, HelpAndVersionExitZero) {
  WorkArea area;
  const BinaryRun help = runBinaryRaw(area.root(), {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--headless", "--keys", "--shots", "--screenshot", "--log", "--port", "--clock-khz",
                             "--vcc", "--sim-dir", "--sim-chips", "--sim-write-us", "--sim-access-ns", "--sim-vcc",
                             "--sim-fault", "--sim-fresh", "--trace", "--scale", "--lang"})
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
      {"--sim-access-ns", "0"},
      {"--sim-access-ns", "1000000001"},
      {"--sim-vcc", "3.3"},
      {"--vcc", "3.3"},
      {"--vcc", ""},
      {"--sim-fresh", "3"},
      {"--lang", "de"},
      {"--lang", ""},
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
  EXPECT_TRUE(reasonThenHelp(runBinaryRaw(area.root(), {"--lang", "DE"}).err,
                             "--lang DE is not a language of the screens; give cs (Czech) or en (English)"));
  EXPECT_TRUE(
      reasonThenHelp(runBinaryRaw(area.root(), {"--headless", "--keys", "missing-file.txt"}).err, "missing-file.txt"));
}

TEST(HostOptions, AnUnknownKeyTokenStopsBeforeTheProgramStarts) {
  WorkArea area;
  const BinaryRun run = runBinary(area, "<Down><Sideways>");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(reasonThenHelp(run.err, "<Sideways>")) << run.err;
  EXPECT_FALSE(run.hasScreen);
  EXPECT_TRUE(run.log.empty());
}

TEST(HostOptions, AScreenshotThatCannotBeWrittenFailsTheRunAndIsNotLogged) {
  WorkArea area;
  area.writeFile("keys.txt", "<shot lost><Up><Enter>");
  const BinaryRun run =
      runBinaryRaw(area.root(), {"--headless", "--keys", area.path("keys.txt"), "--log", area.path("events.log"),
                                 "--shots", area.path("missing"), "--sim-dir", area.simDir()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing/lost.png"), std::string::npos) << run.err;
  EXPECT_EQ(area.readFile("events.log"), "exit 2\n");
}

TEST(HostOptions, KeysFromStandardInput) {
  WorkArea area;
  const BinaryRun run =
      runBinaryRaw(area.root(), {"--headless", "--keys", "-", "--sim-dir", area.simDir()}, "<Up><Enter>");
  EXPECT_EQ(run.exitCode, 0);
}

// Every usage error of a subcommand is one line: the subcommand, what is
// wrong and how to fix it in plain words, then where its help is.
TEST(HostOptions, SubcommandMistakesAreOnePlainLine) {
  WorkArea area;
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the whole of standard error
  };
  const auto subcommandLine = [](const std::string& command, const std::string& reason) {
    return "prog93: " + command + ": " + reason + " See 'prog93 " + command + " --help'.\n";
  };
  const std::vector<Case> cases = {
      {{"raed", "--chip", "93C46", "--org", "16", "a.bin"},
       "prog93: 'raed' is not a subcommand; did you mean 'read'? See 'prog93 --help'.\n"},
      {{"veryfy", "a.bin"}, "prog93: 'veryfy' is not a subcommand; did you mean 'verify'? See 'prog93 --help'.\n"},
      {{"flash", "a.bin"},
       "prog93: 'flash' is not a subcommand; the subcommands are read write verify erase blank copy convert probe "
       "list. "
       "See 'prog93 --help'.\n"},
      {{"convert", "--port", "sim", "a.hex", "b.bin"},
       subcommandLine("convert", "convert does not use the programmer; leave out --port.")},
      {{"list", "--sim-chips", "93C46,none"},
       subcommandLine("list", "list does not use the programmer; leave out --sim-chips.")},
      {{"read", "--socket", "1", "--socket", "2", "--chip", "93C46", "--org", "8", "a.bin"},
       subcommandLine("read", "--socket is given more than once; give it once.")},
      {{"read", "--socket", "3", "--chip", "93C46", "--org", "8", "a.bin"},
       subcommandLine("read", "--socket 3 is not a socket; the programmer has sockets 1 and 2.")},
      {{"read", "--chip", "93C46", "--org", "12", "a.bin"},
       subcommandLine("read", "--org 12 is not an organisation; give --org 8 or --org 16 (bits a word).")},
      {{"read", "--chip", "93C47", "--org", "8", "a.bin"},
       subcommandLine("read",
                      "--chip 93C47 is not a chip this programmer knows; give 93C06, 93C46, 93C56, 93C57, "
                      "93C66, 93C76 or 93C86, a part number that 'prog93 list' shows or auto (the probe finds "
                      "it).")},
      {{"read", "--chip", "93C46", "--org", "8", "a.bin", "b.bin", "c.bin"},
       subcommandLine("read", "the arguments b.bin c.bin are not expected; read takes FILE.")},
      {{"read", "--chp", "93C46", "a.bin"},
       subcommandLine("read", "--chp is not an option of read; did you mean --chip?")},
      {{"-q", "probe"}, subcommandLine("probe", "-q goes after the subcommand: 'prog93 probe -q ...'.")},
      {{"--chip", "93C46", "read", "x.bin"},
       subcommandLine("read", "--chip goes after the subcommand: 'prog93 read --chip ...'.")},
      {{"--org=8", "read", "--chip", "93C46"},
       subcommandLine("read", "--org goes after the subcommand: 'prog93 read --org ...'.")},
      {{"--from", "1", "probe"}, subcommandLine("probe", "--from is not an option of probe.")},
      {{"write", "93C46", "hello.bin"}, subcommandLine("write", "93C46 names a chip, not a file; give --chip 93C46.")},
      {{"read", "--org", "8", "x.bin", "93c66"},
       subcommandLine("read", "93c66 names a chip, not a file; give --chip 93c66.")},
      {{"probe", "93C46"}, subcommandLine("probe", "the argument 93C46 is not expected; probe takes no file names.")},
      {{"write", "--org", "8", "file.bin"},
       subcommandLine("write",
                      "file.bin: a byte file does not name its chip; give --chip and --org, or --chip auto "
                      "for the chip the probe finds.")},
      {{"write", "--patch", "--org", "8", "file.hex"},
       subcommandLine("write", "file.hex: a byte file does not name its chip; give --chip and --org.")},
      {{"read", "--force", "--org", "8", "a.bin"},
       subcommandLine("read", "--force skips the probe that finds the chip; add --chip CHIP --org 8|16.")},
      {{"read", "--chip", "93C46", "--org", "8"},
       subcommandLine("read", "FILE is missing; name it after the options.")},
      {{"read", "a.bin", "--chip"}, subcommandLine("read", "--chip needs a value.")},
      {{"copy", "--from", "1", "--chip", "93C46", "--org", "8"},
       subcommandLine("copy", "--to is missing; add --to 1|2.")},
      {{"write", "--chip", "93LC46B", "--org", "8", "a.bin"},
       subcommandLine("write", "--chip 93LC46B has 16-bit words only; leave out --org or give --org 16.")},
      {{"read", "--byte-order", "middle", "--chip", "93C46", "--org", "8", "a.bin"},
       subcommandLine("read",
                      "--byte-order middle is not a byte order; give be (high byte first) or le (low byte "
                      "first).")},
      {{"read", "--chip", "93C46", "--org", "8", "--clock-khz", "200", "a.bin"},
       subcommandLine("read",
                      "--clock-khz applies to a programmer with a clock of its own (ftdi); --port sim clocks "
                      "the chip by its port accesses.")},
      {{"read", "--chip", "93C46", "--org", "8", "--port", "ftdi", "--clock-khz", "30001", "a.bin"},
       subcommandLine("read", "--clock-khz 30001 is not a clock rate; give a whole number from 1 to 30000.")},
      {{"erase", "--chip", "93C46", "--org", "8", "--port", "lpt1"},
       subcommandLine("erase", "--port lpt1 is not a port; give " + testsupport::builtPortForms() + ".")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const BinaryRun run = runBinaryRaw(area.root(), c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
  }
}

TEST(HostOptions, InteractiveOptionsAreRefusedBySubcommands) {
  WorkArea area;
  const std::vector<std::vector<std::string>> options = {
      {"--headless"},     {"--keys", "k.txt"}, {"--shots", "shots"}, {"--screenshot", "s.png"},
      {"--log", "e.log"}, {"--scale", "2"},    {"--lang", "en"}};
  for (const auto& option : options) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"blank", "--chip", "93C46", "--org", "8"},
          std::vector<std::string>{"convert", "a.bin", "b.hex"}, std::vector<std::string>{"list"}}) {
      SCOPED_TRACE(option.front() + " with " + command.front());
      for (const bool before : {false, true}) {
        const BinaryRun run = runBinaryRaw(area.root(), before ? with(option, command) : with(command, option));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "prog93: " + command.front() + ": " + option.front() +
                               " belongs to the interactive program, not to a subcommand; leave it out. See 'prog93 " +
                               command.front() + " --help'.\n");
      }
    }
  }
  EXPECT_FALSE(area.exists("e.log"));
  EXPECT_FALSE(area.exists("s.png"));
}

TEST(HostOptions, NamesInAnyLetterCase) {
  WorkArea area;
  const BinaryRun run =
      runBinaryRaw(area.root(), {"read", "--chip", "93c56", "--org", "16", "--byte-order", "LE", "--format", "Hex",
                                 "--port", "SIM", "--sim-chips", "93c56,NONE", "--sim-dir", area.simDir(), "out.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(area.readFile("out.txt").rfind(':', 0), 0u) << "Intel HEX, as --format said";
  EXPECT_EQ(runBinaryRaw(area.root(), {"--sim-chips", "93c46,93C66", "--help"}).exitCode, 0);
}

// Each --help names every option it takes with a meaning, marks the
// required ones and gives every exit code.
TEST(HostOptions, EveryHelpIsComplete) {
  WorkArea area;
  const std::vector<std::string> batchCodes = {
      "  0      done\n",
      "  2      bad arguments, an unreadable or unwritable file, a port that cannot be opened or stops answering\n",
      "  4      a verify or blank check failed, the chip never signalled ready, two reads differ, or the\n"
      "         simulated chip's timing was broken\n",
      "  5      no chip answers, or the chip is not the one named\n",
      "  128+N  interrupted by signal N (after the word in progress, EWDS and both CS low)\n"};
  struct Help {
    std::string command;
    std::vector<std::string> shows;   // option lines, required marks
    std::vector<std::string> hidden;  // options the command refuses
  };
  const std::vector<std::string> safety = {"--force ", "--settle-ms N "};
  const std::vector<std::string> port = {"--port PORT ",       "--clock-khz N ",   "--vcc V ",
                                         "--sim-dir DIR ",     "--sim-chips A,B ", "--sim-write-us N ",
                                         "--sim-access-ns N ", "--sim-vcc V ",     "--sim-fault S:FAULT",
                                         "--sim-fresh S ",     "--trace FILE "};
  const std::vector<std::string> interactive = {"--headless", "--keys",  "--shots", "--screenshot",
                                                "--log",      "--scale", "--lang"};
  const std::vector<Help> helps = {
      {"read",
       with({"FILE REQUIRED", "-c,--chip CHIP|auto ", "--org 8|16 ", "-s,--socket 1|2 ", "--byte-order be|le ",
             "-f,--format FORMAT ", "-q,--quiet ", "--json ", "--passes N "},
            with(safety, port)),
       interactive},
      {"write",
       with({"FILE REQUIRED", "-c,--chip CHIP|auto ", "--org 8|16 ", "-s,--socket 1|2 ", "--no-verify ", "--patch ",
             "--byte-order be|le ", "-f,--format FORMAT ", "-q,--quiet ", "--json ", "--all-words "},
            with(safety, port)),
       interactive},
      {"verify",
       with({"FILE REQUIRED", "-c,--chip CHIP|auto ", "--org 8|16 ", "-s,--socket 1|2 ", "--patch ",
             "-f,--format FORMAT "},
            with(safety, port)),
       with(interactive, {"--no-verify", "--all-words", "--passes"})},
      {"erase", with({"-c,--chip CHIP|auto ", "--org 8|16 ", "-s,--socket 1|2 "}, with(safety, port)),
       with(interactive, {"Positionals"})},
      {"blank", with({"-c,--chip CHIP|auto ", "--org 8|16 ", "-s,--socket 1|2 "}, with(safety, port)), interactive},
      {"copy",
       with({"--from 1|2 REQUIRED", "--to 1|2 REQUIRED", "-c,--chip CHIP|auto ", "--to-chip CHIP|auto ",
             "--to-org 8|16 ", "--no-verify ", "--passes N ", "--all-words "},
            with(safety, port)),
       with(interactive, {"--socket", "-s,"})},
      {"probe", with({"-s,--socket 1|2 ", "-q,--quiet ", "--json "}, port), with(interactive, {"--chip", "--force"})},
      {"convert",
       {"IN REQUIRED", "OUT REQUIRED", "-c,--chip CHIP ", "--org 8|16 ", "--in-format FORMAT ", "--out-format FORMAT ",
        "--byte-order be|le "},
       with(interactive, {"--port", "--sim-", "-f,"})},
      {"list", {"--json ", "--ports "}, with(interactive, {"--port ", "--pins", "--sim-", "--quiet", "-q,", "-l,"})},
  };
  for (const Help& help : helps) {
    SCOPED_TRACE(help.command);
    const BinaryRun run = runBinaryRaw(area.root(), {help.command, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(mentions(run.out, "Usage: prog93 " + help.command + " [OPTIONS]")) << run.out;
    for (const std::string& shown : help.shows) {
      const std::size_t at = run.out.find("\n  " + shown);
      ASSERT_NE(at, std::string::npos) << shown << "\n" << run.out;
      const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
      EXPECT_GT(line.size(), 32u) << "a meaning follows the option: " << line;
    }
    for (const std::string& refused : help.hidden) EXPECT_FALSE(mentions(run.out, refused)) << refused;
    if (help.command != "list") {
      for (const std::string& code : batchCodes) EXPECT_TRUE(mentions(run.out, code)) << code;
    }
  }
  const BinaryRun top = runBinaryRaw(area.root(), {"--help"});
  for (const std::string& code : batchCodes) EXPECT_TRUE(mentions(top.out, code)) << code;
  for (const char* code : {"\n  1      an unusable working directory", "\n  3      headless: the key script ran out"})
    EXPECT_TRUE(mentions(top.out, code)) << code;
  for (const char* command : {"read", "write", "verify", "erase", "blank", "copy", "probe", "convert", "list", "help"})
    EXPECT_TRUE(mentions(top.out, std::string("\n  prog93 ") + command)) << command;
}

// The formats' texts of every --help and message are made from the formats'
// table, so that a new format needs its row and no list of the options.
TEST(HostOptions, FormatListsComeFromTheFormatTable) {
  EXPECT_EQ(batch::fileFormatNames(), "tvk, bin, hex or srec");
  EXPECT_EQ(batch::fileFormatChoices(), "tvk|bin|hex|srec");
  EXPECT_EQ(batch::fileExtensionNames(), ".tvk, .bin, .hex, .srec or .s19");
  EXPECT_EQ(batch::fileFormatMeanings(),
            ".tvk (the program's data file), .bin (raw bytes), .hex (Intel HEX), .srec or .s19 (Motorola S-record)");
  WorkArea area;
  const std::string formatsLine = "FILE formats: " + batch::fileFormatMeanings() + "; --format " +
                                  batch::fileFormatChoices() + " overrides the extension";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"read", "--help"}, {"write", "--help"}, {"convert", "--help"}})
    EXPECT_TRUE(mentions(runBinaryRaw(area.root(), args).out, formatsLine)) << args.front();
  const std::string choices = "format: " + batch::fileFormatNames() + ", any letter case";
  EXPECT_TRUE(mentions(runBinaryRaw(area.root(), {"verify", "--help"}).out, "FILE's " + choices));
  const BinaryRun convert = runBinaryRaw(area.root(), {"convert", "--help"});
  EXPECT_TRUE(mentions(convert.out, "IN's " + choices)) << convert.out;
  EXPECT_TRUE(mentions(convert.out, "OUT's " + choices)) << convert.out;
  const BinaryRun unknown = runBinaryRaw(area.root(), {"convert", "in.zzz", "out.bin"});
  EXPECT_TRUE(mentions(unknown.err, "the name must end in " + batch::fileExtensionNames() + ", or --in-format"))
      << unknown.err;
}

// "prog93 help [SUBCOMMAND]" and "prog93 -l" do what the long forms do, as in
// git and flashrom; short options act as their long forms.
TEST(HostOptions, HelpWordListFlagAndShortOptionsAreTheLongForms) {
  WorkArea area;
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> meant;
  };
  const std::vector<Case> cases = {
      {{"help"}, {"--help"}},
      {{"help", "read"}, {"read", "--help"}},
      {{"help", "convert"}, {"convert", "--help"}},
      {{"help", "raed"}, {"raed"}},
      {{"help", "--json"}, {"--help"}},
      {{"help", "help"}, {"--help"}},
      {{"-l"}, {"list"}},
      {{"-l", "--ports"}, {"list", "--ports"}},
      {{"probe", "-s", "2", "-q"}, {"probe", "--socket", "2", "--quiet"}},
      {{"read", "-c", "93C46", "--org", "8", "-s", "2", "-f", "hex", "-q", "-"},
       {"read", "--chip", "93C46", "--org", "8", "--socket", "2", "--format", "hex", "--quiet", "-"}},
      {{"read", "-c", "93C47", "--org", "8", "a.bin"}, {"read", "--chip", "93C47", "--org", "8", "a.bin"}},
      {{"blank", "-c"}, {"blank", "--chip"}},
  };
  const std::vector<std::string> sim = {"--sim-dir", area.simDir(), "--sim-chips", "93C46,93C46"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.front() + " " + c.typed.back());
    const bool onChip = c.typed.front() == "read" || c.typed.front() == "probe";
    const BinaryRun typed = runBinaryRaw(area.root(), onChip ? with(c.typed, sim) : c.typed);
    const BinaryRun meant = runBinaryRaw(area.root(), onChip ? with(c.meant, sim) : c.meant);
    EXPECT_EQ(typed.exitCode, meant.exitCode);
    EXPECT_EQ(typed.out, meant.out);
    EXPECT_EQ(typed.err, meant.err);
  }
  // convert has two formats, so neither takes -f.
  EXPECT_EQ(runBinaryRaw(area.root(), {"convert", "-f", "hex", "a.bin", "b.hex"}).err,
            "prog93: convert: -f is not an option of convert. See 'prog93 convert --help'.\n");
}
