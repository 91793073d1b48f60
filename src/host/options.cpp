#include "host/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

namespace host {

namespace {

constexpr const char* kVersion = "prog93 1.0.0";

void addHostOptions(CLI::App& app, HostOptions& options) {
  app.add_flag("--headless", options.headless, "No window and no audio; keys come from --keys; waits are not slept");
  app.add_option("--keys", options.keysFile, "Key script (- = standard input)");
  app.add_option("--shots", options.shotsDir, "Folder for the <shot NAME> screenshots of a key script");
  app.add_option("--screenshot", options.screenshotFile, "Write the surface as PNG when the program ends");
  app.add_option("--log", options.logFile, "Event log");
  app.add_option("--port", options.port, "sim, or ppdev:/dev/parportN for a real port")
      ->check([](const std::string& value) -> std::string {
        if (value == "sim" || (value.rfind("ppdev:", 0) == 0 && value.size() > 6)) return {};
        return "--port must be sim or ppdev:/dev/parportN";
      });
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
  app.add_option("--scale", options.scale, "Window scale factor (0: the largest that fits, at most 3)")
      ->check(CLI::Range(0, 16));
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  CLI::App app{"prog93: control program for a two-socket 93C46/56/57/66 serial EEPROM programmer", "prog93"};
  app.set_version_flag("--version", kVersion);
  addHostOptions(app, parsed.options);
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
    std::cerr << "prog93: " << error.what() << '\n' << app.help();
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 2;
  }
  return parsed;
}

}  // namespace host
