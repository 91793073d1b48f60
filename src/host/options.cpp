#include "host/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "ports/sim/datasheet.h"
#include "programmer/chip_geometry.h"

namespace host {

namespace {

constexpr const char* kVersion = "prog93 1.0.0";

// The options of the port back-end: the interactive program and every batch
// subcommand take them.
void addPortOptions(CLI::App& app, HostOptions& options) {
  app.add_option("--port", options.port, "sim, or ppdev:/dev/parportN for a real port")
      ->check([](const std::string& value) -> std::string {
        if (value == "sim" || (value.rfind("ppdev:", 0) == 0 && value.size() > 6)) return {};
        return "--port must be sim or ppdev:/dev/parportN";
      });
  app.add_option("--sim-dir", options.simDir, "Where the simulated chips keep their contents");
  app.add_option("--sim-chips", options.simChips,
                 "Chips in socket 1 and 2: 93C46, 93C56, 93C57, 93C66, one of them without ORG pin "
                 "(93C46-x8, 93C46-x16, ...) or none")
      ->check([](const std::string& value) -> std::string {
        const auto comma = value.find(',');
        auto known = [](const std::string& chip) { return chip == "none" || sim::chipModelOfName(chip) != nullptr; };
        if (comma != std::string::npos && known(value.substr(0, comma)) && known(value.substr(comma + 1))) return {};
        return "--sim-chips takes two of 93C46, 93C56, 93C57, 93C66 (each also as -x8 or -x16), none, as A,B";
      });
  app.add_option("--sim-write-us", options.simWriteMicros, "Write cycle of WRITE and ERASE in microseconds")
      ->check(CLI::Range(0u, 10'000'000u));
  app.add_option("--sim-fault", options.simFaults,
                 "S:stuck-busy: socket S never signals ready; S:flaky-bit: now and then a bit read from socket S "
                 "is wrong")
      ->check([](const std::string& value) -> std::string {
        for (const char* fault : {"1:stuck-busy", "2:stuck-busy", "1:flaky-bit", "2:flaky-bit"})
          if (value == fault) return {};
        return "--sim-fault takes S:stuck-busy or S:flaky-bit, S being 1 or 2";
      });
  app.add_option("--trace", options.traceFile, "Every port access as a VCD waveform");
}

void addHostOptions(CLI::App& app, HostOptions& options) {
  app.add_flag("--headless", options.headless, "No window and no audio; keys come from --keys; waits are not slept");
  app.add_option("--keys", options.keysFile, "Key script (- = standard input)");
  app.add_option("--shots", options.shotsDir, "Folder for the <shot NAME> screenshots of a key script");
  app.add_option("--screenshot", options.screenshotFile, "Write the surface as PNG when the program ends");
  app.add_option("--log", options.logFile, "Event log");
  addPortOptions(app, options);
  app.add_option("--scale", options.scale, "Window scale factor (0: the largest that fits, at most 3)")
      ->check(CLI::Range(0, 16));
}

constexpr const char* kFileFormats =
    "FILE: .tvk (data file), .bin (raw bytes), .hex (Intel HEX), .srec or .s19 (Motorola S-record)";

void addChipTypeOption(CLI::App& command, batch::BatchRequest& request, const std::string& description) {
  command
      .add_option_function<std::string>(
          "--chip", [&request](const std::string& name) { request.chipType = chipTypeOfName(name); }, description)
      ->transform(CLI::IsMember({"93C46", "93C56", "93C57", "93C66"}, CLI::ignore_case));
}

void addOrgOption(CLI::App& command, batch::BatchRequest& request, const std::string& description) {
  command.add_option("--org", request.org, description)->check(CLI::IsMember({8, 16}));
}

// --chip, --org and --socket of a subcommand on a chip. With chipOptional,
// a .tvk file's header may give the chip and organisation instead.
void addChipOptions(CLI::App& command, batch::BatchRequest& request, bool chipOptional) {
  const std::string given = chipOptional ? " (may be left out for a .tvk FILE)" : "";
  addChipTypeOption(command, request, "Chip type: 93C46, 93C56, 93C57 or 93C66" + given);
  addOrgOption(command, request, "Organisation: 8- or 16-bit words" + given);
  command
      .add_option_function<int>(
          "--socket", [&request](int socket) { request.socket = static_cast<std::uint8_t>(socket); },
          "Programmer socket, 1 or 2 (default 1)")
      ->check(CLI::IsMember({1, 2}));
}

void addByteOrderOption(CLI::App& command, batch::BatchRequest& request) {
  command
      .add_option_function<std::string>(
          "--byte-order",
          [&request](const std::string& order) {
            request.byteOrder = order == "le" ? batch::ByteOrder::LowFirst : batch::ByteOrder::HighFirst;
          },
          "16-bit words in byte files: be = high byte first (default), le = low byte first")
      ->check(CLI::IsMember({"be", "le"}));
}

// The options that make a chip command safe to run on the only copy of a
// chip's data, and the exit codes every subcommand's help gives.
constexpr const char* kExitCodes =
    "Exit codes: 0 done; 2 bad arguments, an unreadable or unwritable file, a port that cannot be opened;\n"
    "4 verify or blank check failed, the chip never signalled ready, or two read passes differ;\n"
    "5 no chip answers, or the chip is not the one named; 128 + N interrupted by signal N\n"
    "(after the word in progress, EWDS and both CS low).\n";

void addSafetyOptions(CLI::App& command, batch::Command which, batch::BatchRequest& request) {
  using batch::Command;
  if (which == Command::Probe) {
    command
        .add_option_function<int>(
            "--socket",
            [&request](int socket) {
              request.socket = static_cast<std::uint8_t>(socket);
              request.socketGiven = true;
            },
            "Probe only this socket, 1 or 2 (default both)")
        ->check(CLI::IsMember({1, 2}));
    return;
  }
  command.add_flag("--force", request.force,
                   "Skip the probe that refuses an empty socket or a chip of another address width");
  command.add_option("--settle-ms", request.settleMillis,
                     "Wait after EWEN, EWDS, ERAL and WRAL in milliseconds (default 500; 0 for an adapter that "
                     "needs none)")
      ->check(CLI::Range(0, 10'000));
  if (which == Command::Read)
    command.add_option("--passes", request.passes, "Whole-chip reads that must agree before FILE is written (1 to 9, "
                                                    "default 2)")
        ->check(CLI::Range(1, 9));
  if (which == Command::Write)
    command.add_flag("--all-words", request.allWords, "Program every word, not only those that differ from FILE");
}

void addBatchCommands(CLI::App& app, ParsedCommandLine& parsed) {
  using batch::Command;
  batch::BatchRequest& request = parsed.batch;
  struct Entry {
    const char* name;
    Command command;
    const char* description;
  };
  static constexpr Entry kCommands[] = {
      {"read", Command::Read, "Read the whole chip into FILE"},
      {"write", Command::Write,
       "Program the words of the chip that differ from FILE, then read the chip back and compare"},
      {"verify", Command::Verify, "Compare the chip with FILE"},
      {"erase", Command::Erase, "Erase the whole chip (EWEN, ERAL, EWDS)"},
      {"blank", Command::Blank, "Check that every bit of the chip reads 1"},
      {"convert", Command::Convert, "Convert IN into OUT, between any two of the file formats"},
      {"probe", Command::Probe, "Tell which chip answers in each socket, without changing it"},
  };
  for (const Entry& entry : kCommands) {
    CLI::App& command = *app.add_subcommand(entry.name, entry.description);
    command.callback([&request, which = entry.command] { request.command = which; });
    switch (entry.command) {
      case Command::Convert:
        addChipTypeOption(command, request, "Chip type of a .tvk OUT, or to check a byte file's size against");
        addOrgOption(command, request, "Organisation of a .tvk OUT: 8- or 16-bit words");
        addByteOrderOption(command, request);
        command.add_option("IN", request.file, "The file to convert")->required();
        command.add_option("OUT", request.outFile, "The file to write; its extension chooses the format")->required();
        command.footer(std::string(kFileFormats) + ".\n" + kExitCodes);
        continue;
      case Command::Probe:
        command.footer(
            "A READ is begun and cut short after the chip's dummy 0, which shows its address width;\n"
            "nothing is written. " + std::string(kExitCodes));
        break;
      case Command::Erase:
      case Command::Blank:
        addChipOptions(command, request, false);
        command.footer(kExitCodes);
        break;
      default:
        addChipOptions(command, request, entry.command != Command::Read);
        if (entry.command == Command::Write)
          command.add_flag_function(
              "--no-verify", [&request](std::int64_t) { request.verifyAfterWrite = false; },
              "Do not read the chip back after programming");
        addByteOrderOption(command, request);
        command.add_option("FILE", request.file, "The image file")->required();
        command.footer(std::string(kFileFormats) + ".\n" + kExitCodes);
        break;
    }
    addSafetyOptions(command, entry.command, request);
    addPortOptions(command, parsed.options);
  }
  app.require_subcommand(0, 1);
  app.footer(
      "Batch use, without a window (prog93 SUBCOMMAND --help tells more):\n"
      "  prog93 read    --chip CHIP --org 8|16 [--socket 1|2] [--passes N] FILE\n"
      "  prog93 write   --chip CHIP --org 8|16 [--socket 1|2] [--all-words] [--no-verify] FILE\n"
      "  prog93 verify  --chip CHIP --org 8|16 [--socket 1|2] FILE\n"
      "  prog93 erase   --chip CHIP --org 8|16 [--socket 1|2]\n"
      "  prog93 blank   --chip CHIP --org 8|16 [--socket 1|2]\n"
      "  prog93 probe   [--socket 1|2]\n"
      "  prog93 convert [--chip CHIP --org 8|16] IN OUT\n"
      "CHIP is 93C46, 93C56, 93C57 or 93C66; a .tvk FILE gives them in its header. The port options above\n"
      "apply. " + std::string(kFileFormats) + ".\n"
      "16-bit words go into byte files high byte first; --byte-order le puts the low byte first.\n"
      "Every command on a chip probes it first and refuses an empty socket or another chip (--force\n"
      "skips that); read, write, verify, erase and blank take --settle-ms N (default 500).\n" +
      std::string(kExitCodes));
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  CLI::App app{"prog93: control program for a two-socket 93C46/56/57/66 serial EEPROM programmer", "prog93"};
  app.set_version_flag("--version", kVersion);
  addHostOptions(app, parsed.options);
  addBatchCommands(app, parsed);
  parsed.usage = app.help();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << kVersion << '\n';
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << "prog93: " << error.what() << '\n' << parsed.usage;
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 2;
  }
  return parsed;
}

}  // namespace host
