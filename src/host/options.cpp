#include "host/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>

#include "batch/batch_report.h"
#include "batch/byte_files.h"
#include "host/batch_options.h"
#include "host/interactive_options.h"
#include "host/option_errors.h"
#include "host/option_rules.h"
#include "host/port_options.h"
#include "ports/port_backend.h"

namespace host {

namespace {

constexpr const char* kVersion = "prog93 1.0.0";

// The command line as the parser takes it, with the forms that users of git
// and flashrom type first: "help [SUBCOMMAND]" for --help, "-l" for list.
std::vector<std::string> withHelpAndListForms(int argc, char** argv, const CLI::App& app) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (args.empty()) return args;
  if (args.front() == "-l") {
    args.front() = "list";
  } else if (args.front() == "help") {
    const std::vector<std::string> names = subcommandNames(app);
    if (args.size() >= 2 && std::ranges::find(names, args[1]) != names.end())
      args = {args[1], "--help"};
    else if (args.size() >= 2 && args[1].rfind('-', 0) != 0 && args[1] != "help")
      args = {args[1]};  // not a subcommand: the parser says so, with the nearest name
    else
      args = {"--help"};
  }
  return args;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  CommandLineState state{parsed, {}, {}, {}};
  CLI::App app{"prog93: control program for a two-socket 93C46/56/57/66 serial EEPROM programmer", "prog93"};
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  addInteractiveOptions(app, parsed.options);
  addPortOptions(app, parsed.options.portSettings);
  addBatchCommands(app, state);
  app.footer(topLevelFooter());
  // A subcommand's mistake with --json among its arguments is also told as
  // its JSON object, for the script that reads it.
  const std::span<char* const> arguments(argv + std::min(argc, 1), argv + argc);
  const bool jsonAsked =
      std::ranges::any_of(arguments, [](const char* arg) { return std::string_view(arg) == "--json"; });
  const auto fail = [&parsed, jsonAsked](const CLI::App* command, const std::string& reason) {
    std::cerr << usageErrorLine(command ? command->get_name() : "", reason) << '\n';
    if (command && jsonAsked) std::cout << batch::errorJsonLine(command->get_name(), reason, 2) << std::endl;
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 2;
  };
  const auto activeCommand = [&app]() -> const CLI::App* {
    const std::vector<CLI::App*> given = app.get_subcommands();
    return given.empty() ? nullptr : given.front();
  };
  // What a command prints is its output: one that cannot be written (a full
  // disk, a closed standard output) fails as a subcommand's data does.
  const auto print = [&parsed, &activeCommand](const std::string& text) {
    parsed.action = ParsedCommandLine::Action::Exit;
    parsed.exitCode = 0;
    try {
      batch::writeStandardOutput(text);
    } catch (const batch::BatchError& failure) {
      const CLI::App* command = activeCommand();
      std::cerr << "prog93: " << (command ? command->get_name() + ": " : std::string()) << failure.what() << '\n';
      parsed.exitCode = failure.exitCode();
    }
  };
  try {
    std::vector<std::string> args = withHelpAndListForms(argc, argv, app);
    std::ranges::reverse(args);  // the parser takes the arguments last first
    app.parse(args);
    checkCombination(app, state);
    checkPortSettings(parsed.options.portSettings);
    if (parsed.listPorts) print(ports::describePorts());
  } catch (const CLI::CallForHelp&) {
    print(app.help());
  } catch (const CLI::CallForVersion&) {
    print(std::string(kVersion) + "\n");
  } catch (const CLI::ParseError& error) {
    fail(activeCommand(), plainReason(error, app, activeCommand()));
  } catch (const batch::UsageError& error) {
    fail(activeCommand(), error.what());
  }
  return parsed;
}

}  // namespace host
