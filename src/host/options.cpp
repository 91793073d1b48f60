#include "host/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "ports/port_backend.h"
#include "programmer/chip_geometry.h"

namespace host {

namespace {

constexpr const char* kVersion = "prog93 1.0.0";

// "sim, ppdev:/dev/parportN, ch341a[:N]": the --port values of the back-end table.
std::string portForms() {
  std::string text;
  for (const ports::PortBackendEntry& entry : ports::portBackends()) {
    if (!text.empty()) text += ", ";
    text += entry.form;
  }
  return text;
}

// list --ports. Another list may share the subcommand, so it is found or added.
void addListPorts(CLI::App& app, ParsedCommandLine& parsed) {
  CLI::App* list = nullptr;
  try {
    list = app.get_subcommand("list");
  } catch (const CLI::OptionNotFound&) {
    list = app.add_subcommand("list", "List what the program knows");
  }
  list->add_flag("--ports", parsed.listPorts, "The port back-ends and the wiring table of each");
}

// A --pins text that does not fit --port is a bad value, found once both are known.
void checkPins(const HostOptions& options) {
  try {
    ports::wiringOf(options);
  } catch (const ports::WiringError& error) {
    throw CLI::ValidationError("--pins", error.what());
  }
}

// The options of the port back-end: the interactive program and every batch
// subcommand take them.
void addPortOptions(CLI::App& app, HostOptions& options) {
  app.add_option("--port", options.port, "The port: " + portForms() + " (see Ports below)")
      ->check([](const std::string& value) -> std::string {
        if (ports::backendOfPort(value)) return {};
        return "--port must be one of " + portForms();
      });
  app.add_option("--pins", options.pins,
                 "Wiring of a USB or GPIO programmer: NAME=PIN,... with NAME one of cs1 clk1 di1 org1 do1 cs2 clk2 "
                 "di2 org2 do2 and PIN a pin of the device or none");
  app.add_option("--sim-dir", options.simDir, "Where the simulated chips keep their contents");
  app.add_option("--sim-chips", options.simChips, "Chips in socket 1 and 2: 93C46, 93C56, 93C57, 93C66 or none")
      ->check([](const std::string& value) -> std::string {
        const auto comma = value.find(',');
        auto known = [](const std::string& chip) {
          return chip == "93C46" || chip == "93C56" || chip == "93C57" || chip == "93C66" || chip == "none";
        };
        if (comma != std::string::npos && known(value.substr(0, comma)) && known(value.substr(comma + 1))) return {};
        return "--sim-chips takes two of 93C46, 93C56, 93C57, 93C66, none, as A,B";
      });
  app.add_option("--sim-write-us", options.simWriteMicros, "Write cycle of WRITE and ERASE in microseconds")
      ->check(CLI::Range(0u, 10'000'000u));
  app.add_option("--sim-fault", options.simFaults, "S:stuck-busy: socket S never signals ready")
      ->check([](const std::string& value) -> std::string {
        if (value == "1:stuck-busy" || value == "2:stuck-busy") return {};
        return "--sim-fault takes 1:stuck-busy or 2:stuck-busy";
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
      {"write", Command::Write, "Program every word from FILE, then read the chip back and compare"},
      {"verify", Command::Verify, "Compare the chip with FILE"},
      {"erase", Command::Erase, "Erase the whole chip (EWEN, ERAL, EWDS)"},
      {"blank", Command::Blank, "Check that every bit of the chip reads 1"},
      {"convert", Command::Convert, "Convert IN into OUT, between any two of the file formats"},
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
        command.footer(std::string(kFileFormats) + ".\n");
        continue;
      case Command::Erase:
      case Command::Blank:
        addChipOptions(command, request, false);
        break;
      default:
        addChipOptions(command, request, entry.command != Command::Read);
        if (entry.command == Command::Write)
          command.add_flag_function(
              "--no-verify", [&request](std::int64_t) { request.verifyAfterWrite = false; },
              "Do not read the chip back after programming");
        addByteOrderOption(command, request);
        command.add_option("FILE", request.file, "The image file")->required();
        command.footer(std::string(kFileFormats) + ".\n");
        break;
    }
    addPortOptions(command, parsed.options);
  }
  app.require_subcommand(0, 1);
  app.footer(
      "Batch use, without a window (prog93 SUBCOMMAND --help tells more):\n"
      "  prog93 read    --chip CHIP --org 8|16 [--socket 1|2] FILE\n"
      "  prog93 write   --chip CHIP --org 8|16 [--socket 1|2] [--no-verify] FILE\n"
      "  prog93 verify  --chip CHIP --org 8|16 [--socket 1|2] FILE\n"
      "  prog93 erase   --chip CHIP --org 8|16 [--socket 1|2]\n"
      "  prog93 blank   --chip CHIP --org 8|16 [--socket 1|2]\n"
      "  prog93 convert [--chip CHIP --org 8|16] IN OUT\n"
      "CHIP is 93C46, 93C56, 93C57 or 93C66; a .tvk FILE gives them in its header. The port options above\n"
      "apply. " + std::string(kFileFormats) + ".\n"
      "16-bit words go into byte files high byte first; --byte-order le puts the low byte first.\n"
      "Exit codes: 0 done, 2 bad arguments, unreadable file or port that cannot be opened,\n"
      "4 verify or blank check failed.\n");
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  CLI::App app{"prog93: control program for a two-socket 93C46/56/57/66 serial EEPROM programmer", "prog93"};
  app.set_version_flag("--version", kVersion);
  addHostOptions(app, parsed.options);
  addBatchCommands(app, parsed);
  addListPorts(app, parsed);
  app.footer(app.get_footer() + ports::portsHelp());
  parsed.usage = app.help();
  try {
    app.parse(argc, argv);
    checkPins(parsed.options);
    if (app.got_subcommand("list") && !parsed.listPorts)
      throw CLI::ValidationError("list", "say what to list: --ports");
    if (parsed.listPorts) {
      std::cout << ports::describePorts();
      parsed.action = ParsedCommandLine::Action::Exit;
    }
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
