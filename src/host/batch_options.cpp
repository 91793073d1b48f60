#include "host/batch_options.h"

#include <optional>

#include "batch/batch_report.h"
#include "batch/image_files.h"
#include "host/interactive_options.h"
#include "host/option_rules.h"
#include "host/port_options.h"
#include "platform/text.h"
#include "ports/port_backend.h"
#include "programmer/chip_geometry.h"

namespace host {

namespace {

// Why a subcommand that does not use the programmer refuses a port option.
std::string withoutProgrammer(const std::string& subcommand, const std::string& option) {
  return subcommand + " does not use the programmer; leave out " + option;
}

// What the --help of the top level and of the commands on files say of the formats.
std::string fileFormatsHelp() {
  return "FILE formats: " + batch::fileFormatMeanings() + "; --format " + batch::fileFormatChoices() +
         " overrides the extension and is required for - (standard input or output).\n"
         "When the data go to standard output, the summary line or JSON object goes to standard error.";
}

// The lines under "Exit codes:" in each subcommand's --help.
constexpr const char* kBatchExitCodes =
    "  0      done\n"
    "  2      bad arguments, an unreadable or unwritable file, a port that cannot be opened or stops answering\n"
    "  4      a verify or blank check failed, the chip never signalled ready, two reads differ, or the\n"
    "         simulated chip's timing was broken\n"
    "  5      no chip answers, or the chip is not the one named\n"
    "  128+N  interrupted by signal N (after the word in progress, EWDS and both CS low)\n";

// "93C06, 93C46, ..., 93C86": the chip types, before "or a part number".
std::string chipTypeList() {
  std::string list;
  for (const ChipType chipType : chipTypesBySize()) {
    if (!list.empty()) list += ", ";
    list += chipName(chipType);
  }
  return list;
}

// The value of --chip that leaves the chip to the probe.
constexpr std::string_view kFoundChip = "auto";

bool namesFoundChip(std::string_view value) { return platform::sameIgnoringCase(value, kFoundChip); }

std::string checkChip(std::string& value, const char* option, bool takesAuto) {
  if (chipPartOfName(value) || (takesAuto && namesFoundChip(value))) return {};
  // "--chip --org 8": the next option was taken for the value.
  if (value.starts_with("-"))
    return std::string(option) + " needs a value before " + value + "; give " + option + " CHIP";
  if (namesFoundChip(value))
    return std::string(option) + " auto lets the probe find the chip, and convert uses no programmer; give " +
           genericChipNames() + " or a part number that 'prog93 list' shows";
  return std::string(option) + " " + value + " is not a chip this programmer knows; give " + genericChipNames() +
         (takesAuto ? ", a part number that 'prog93 list' shows or auto (the probe finds it)"
                    : " or a part number that 'prog93 list' shows");
}

// "-c,--chip": an option's names with its short form, if it has one.
std::string withShortForm(const char* shortForm, const char* option) {
  return shortForm ? std::string(shortForm) + "," + option : std::string(option);
}

// found: where --chip auto is told, for a command that takes it; nullptr for one that does not.
void addChipOption(CLI::App& command, const char* option, std::optional<ChipType>& chipType, ChosenPart& chosen,
                   bool* found, const std::string& description, const char* shortForm = nullptr) {
  command
      .add_option_function<std::string>(
          withShortForm(shortForm, option),
          [&chipType, &chosen, found](const std::string& name) {
            chosen = {chipPartOfName(name), name};
            chipType = chosen.part ? std::optional(chosen.part->chipType) : std::nullopt;
            if (found) *found = !chosen.part;
          },
          description)
      ->type_name(found ? "CHIP|auto" : "CHIP")
      ->check(rule([option, found](std::string& value) { return checkChip(value, option, found != nullptr); }));
}

void addOrgOption(CLI::App& command, const char* option, int& org, const std::string& description) {
  command.add_option(option, org, description)
      ->type_name("8|16")
      ->check(rule([option](std::string& value) -> std::string {
        if (value == "8" || value == "16") return {};
        return std::string(option) + " " + value + " is not an organisation; give " + option + " 8 or " + option +
               " 16 (bits a word)";
      }));
}

CLI::Validator socketRule(const char* option) {
  return rule([option](std::string& value) -> std::string {
    if (value == "1" || value == "2") return {};
    return std::string(option) + " " + value + " is not a socket; the programmer has sockets 1 and 2";
  });
}

CLI::Option* addSocketOption(CLI::App& command, const char* option, std::uint8_t& socket,
                             const std::string& description, const char* shortForm = nullptr) {
  return command
      .add_option_function<int>(
          withShortForm(shortForm, option), [&socket](int value) { socket = static_cast<std::uint8_t>(value); },
          description)
      ->type_name("1|2")
      ->check(socketRule(option));
}

void addFormatOption(CLI::App& command, const char* option, const batch::FileFormat*& format,
                     const std::string& description, const char* shortForm = nullptr) {
  command
      .add_option_function<std::string>(
          withShortForm(shortForm, option),
          [&format](const std::string& name) { format = batch::fileFormatOfName(name); }, description)
      ->type_name("FORMAT")
      ->check(rule([option](std::string& value) -> std::string {
        if (batch::fileFormatOfName(value)) return {};
        return std::string(option) + " " + value + " is not a file format; give " + batch::fileFormatNames();
      }));
}

void addByteOrderOption(CLI::App& command, batch::BatchRequest& request) {
  command
      .add_option_function<std::string>(
          "--byte-order",
          [&request](const std::string& order) {
            request.byteOrder =
                platform::lowerCase(order) == "le" ? batch::ByteOrder::LowFirst : batch::ByteOrder::HighFirst;
          },
          "16-bit words in byte files: be = high byte first (the default), le = low byte first")
      ->type_name("be|le")
      ->check(rule([](std::string& value) -> std::string {
        if (platform::lowerCase(value) == "be" || platform::lowerCase(value) == "le") return {};
        return "--byte-order " + value + " is not a byte order; give be (high byte first) or le (low byte first)";
      }));
}

// --quiet and --json; a command whose output is a table or answers rather
// than a summary line prints them as one JSON object.
void addReportOptions(CLI::App& command, batch::BatchRequest& request, batch::Command which) {
  const bool summary = which != batch::Command::List && which != batch::Command::Probe;
  if (which != batch::Command::List)
    command.add_flag("-q,--quiet", request.quiet,
                     summary ? "No summary line and no progress bar; errors and differences still go to standard "
                               "error"
                             : "Print nothing; the exit code tells");
  command.add_flag("--json", request.json,
                   summary ? "Print one JSON object in place of the summary line (command, chip, chip_found, "
                             "organisation, socket, to_chip, to_chip_found, to_organisation, to_socket, file, words, "
                             "words_programmed, seconds, "
                             "probed, result, differing, differences; interrupted: interrupted_while, "
                             "step_words_done, step_words; signal; a failure: result error, message, exit_code)"
                   : which == batch::Command::Probe
                       ? "Print the result as one JSON object (per socket: socket, answered, address_bits, known, "
                         "candidates, halves_differ, answer; a failure: result error, message, exit_code)"
                       : "Print the result as one JSON object (a failure: result error, message, exit_code)");
}

// The options that make a chip command safe to run on the only copy of a
// chip's data.
void addSafetyOptions(CLI::App& command, batch::Command which, batch::BatchRequest& request) {
  using batch::Command;
  if (which == Command::Probe) {
    command
        .add_option_function<int>(
            "-s,--socket",
            [&request](int socket) {
              request.socket = static_cast<std::uint8_t>(socket);
              request.socketGiven = true;
            },
            "Probe only this socket, 1 or 2 (default both)")
        ->type_name("1|2")
        ->check(socketRule("--socket"));
    return;
  }
  command.add_flag("--force", request.force,
                   "Skip the probe that refuses an empty socket or a chip of another address width (needs a "
                   "chip that --chip names or a .tvk FILE's header gives)");
  command
      .add_option("--settle-ms", request.settleMillis,
                  "Wait after EWEN, EWDS, ERAL and WRAL in milliseconds (default 500; 0 for an adapter that "
                  "needs none)")
      ->type_name("N")
      ->check(wholeNumber("--settle-ms", 0, 10'000, "a wait"));
  if (which == Command::Read || which == Command::Copy)
    command
        .add_option("--passes", request.passes,
                    which == Command::Read
                        ? "Whole-chip reads that must agree before FILE is written (1 to 9, default 2)"
                        : "Whole-chip reads of the source that must agree before the target is written (1 to 9, "
                          "default 2)")
        ->type_name("N")
        ->check(wholeNumber("--passes", 1, 9, "a number of passes"));
  if (which == Command::Write || which == Command::Copy)
    command.add_flag("--all-words", request.allWords,
                     which == Command::Write ? "Program every word, not only those that differ from FILE"
                                             : "Program every word, not only those that differ from the source");
}

// What --chip of a command says of leaving it out and of auto.
std::string chipDefault(batch::Command which) {
  switch (which) {
    case batch::Command::Write:
      return " (required unless FILE is a .tvk data file, whose header gives it); auto: the probe finds the chip, "
             "whose size a byte FILE must have";
    case batch::Command::Verify:
      return "; a .tvk FILE's header gives it, else the probe finds the chip (auto, the default)";
    default: return "; auto (the default): the probe finds it";
  }
}

void addChipTarget(CLI::App& command, CommandLineState& state, batch::Command which) {
  batch::BatchRequest& request = state.parsed.batch;
  const std::string chips = "Chip type, any letter case: " + chipTypeList() + " or a part number 'prog93 list' shows";
  addChipOption(command, "--chip", request.chipType, state.chip, &request.chipAuto, chips + chipDefault(which), "-c");
  const bool fromTvk = which == batch::Command::Write || which == batch::Command::Verify;
  addOrgOption(command, "--org", request.org,
               "Organisation: 8- or 16-bit words (required unless " +
                   std::string(fromTvk ? "FILE is a .tvk data file, " : "") +
                   "--chip names a part with a fixed organisation or the probe finds a chip without an ORG pin)");
}

// --chip, --org and --socket of a command on one chip.
void addChipInSocket(CLI::App& command, CommandLineState& state, batch::Command which) {
  addChipTarget(command, state, which);
  addSocketOption(command, "--socket", state.parsed.batch.socket, "Programmer socket, 1 or 2 (default 1)", "-s");
}

void addNoVerifyOption(CLI::App& command, batch::BatchRequest& request, const char* description) {
  command.add_flag_function(
      "--no-verify", [&request](std::int64_t) { request.verifyAfterWrite = false; }, description);
}

void addFileOptions(CLI::App& command, batch::BatchRequest& request, const char* fileMeaning) {
  addByteOrderOption(command, request);
  addFormatOption(command, "--format", request.format,
                  "FILE's format: " + batch::fileFormatNames() + ", any letter case", "-f");
  command.add_option("FILE", request.file, fileMeaning)->required()->type_name("");
}

// A fixed-organisation part implies its --org and refuses the other.
void applyPart(const ChosenPart& chosen, const char* chipOption, const char* orgOption, int& org) {
  if (!chosen.part || !chosen.part->fixedOrg) return;
  const int partOrg = wordBits(*chosen.part->fixedOrg);
  if (org == 0) org = partOrg;
  if (org != partOrg)
    throw batch::UsageError(std::string(chipOption) + " " + chosen.given + " has " + std::to_string(partOrg) +
                            "-bit words only; leave out " + orgOption + " or give " + orgOption + " " +
                            std::to_string(partOrg));
}

}  // namespace

void addBatchCommands(CLI::App& app, CommandLineState& state) {
  using batch::Command;
  batch::BatchRequest& request = state.parsed.batch;
  struct Entry {
    Command command;
    const char* description;
  };
  static constexpr Entry kCommands[] = {
      {Command::Read, "Read the whole chip into FILE"},
      {Command::Write, "Program every word from FILE, then read the chip back and compare"},
      {Command::Verify, "Compare the chip with FILE"},
      {Command::Erase, "Erase the whole chip (EWEN, ERAL, EWDS)"},
      {Command::Blank, "Check that every bit of the chip reads 1"},
      {Command::Copy, "Copy the chip in one socket into the chip in the other, then compare"},
      {Command::Convert, "Convert IN into OUT, between any two of the file formats"},
      {Command::Probe, "Tell which chip answers in each socket, without changing it"},
      {Command::List, "List the supported chips and the part numbers that --chip takes"},
  };
  for (const Entry& entry : kCommands) {
    const char* name = batch::commandName(entry.command);
    CLI::App& command = *app.add_subcommand(name, entry.description);
    command.callback([&request, which = entry.command] { request.command = which; });
    std::string footer = std::string("Exit codes:\n") + kBatchExitCodes;
    switch (entry.command) {
      case Command::Read:
        addChipInSocket(command, state, entry.command);
        addFileOptions(command, request, "The file to write the chip's words into (- = standard output)");
        footer = fileFormatsHelp() + "\n" + footer;
        break;
      case Command::Write:
      case Command::Verify:
        addChipInSocket(command, state, entry.command);
        if (entry.command == Command::Write)
          addNoVerifyOption(command, request, "Do not read the chip back after programming");
        command.add_flag("--patch", request.patch,
                         entry.command == Command::Write
                             ? "FILE (Intel HEX or S-record) may set only some words: program and verify just those"
                             : "FILE (Intel HEX or S-record) may set only some words: compare just those");
        addFileOptions(command, request, "The file of the words the chip must hold (- = standard input)");
        footer = fileFormatsHelp() + "\n" + footer;
        break;
      case Command::Erase:
      case Command::Blank: addChipInSocket(command, state, entry.command); break;
      case Command::Copy:
        addSocketOption(command, "--from", request.socket, "The socket of the chip to copy, 1 or 2")->required();
        addSocketOption(command, "--to", request.toSocket, "The socket of the chip to program, 1 or 2")->required();
        addChipTarget(command, state, entry.command);
        addChipOption(command, "--to-chip", request.toChipType, state.toChip, &request.toChipAuto,
                      "Chip type of the target, as --chip (default: the same as --chip; auto: the probe finds it)");
        addOrgOption(command, "--to-org", request.toOrg,
                     "Organisation of the target: 8- or 16-bit words (default: the part's fixed one, else the "
                     "source's)");
        addNoVerifyOption(command, request, "Do not read the target back after programming");
        footer = "The chips' bytes are copied at the same byte addresses, as many as both chips hold.\n" + footer;
        break;
      case Command::Convert:
        addChipOption(command, "--chip", request.chipType, state.chip, nullptr,
                      "Chip type of a .tvk OUT, or to check a byte file's size against (any letter case)", "-c");
        addOrgOption(command, "--org", request.org, "Organisation of a .tvk OUT: 8- or 16-bit words");
        addByteOrderOption(command, request);
        addFormatOption(command, "--in-format", request.format,
                        "IN's format: " + batch::fileFormatNames() + ", any letter case");
        addFormatOption(command, "--out-format", request.outFormat,
                        "OUT's format: " + batch::fileFormatNames() + ", any letter case");
        command.add_option("IN", request.file, "The file to convert (- = standard input)")->required()->type_name("");
        command.add_option("OUT", request.outFile, "The file to write (- = standard output)")
            ->required()
            ->type_name("");
        footer = fileFormatsHelp() + " For convert, --in-format and --out-format do what --format does.\n" + footer;
        break;
      case Command::Probe:
        footer =
            "A READ is begun and cut short after the chip's dummy 0, which shows its address width;\n"
            "nothing is written.\n" +
            footer;
        break;
      case Command::List:
        command.add_flag("--ports", state.parsed.listPorts,
                         "List the port back-ends and the wiring table of each instead of the chips");
        footer = "Exit code 0.\n";
        break;
      case Command::None: break;
    }
    addReportOptions(command, request, entry.command);
    if (batch::usesChip(entry.command)) {
      addSafetyOptions(command, entry.command, request);
      addPortOptions(command, state.parsed.options.portSettings);
    } else {
      for (const std::string& option : portOptionNames())
        state.refused.add(command, option.c_str(), true, withoutProgrammer(name, option));
    }
    for (const InteractiveOption& option : kInteractiveOptions)
      state.refused.add(command, option.name, option.takesValue, interactiveOnly(option.name));
    command.footer(footer);
  }
  app.require_subcommand(0, 1);
}

std::string topLevelFooter() {
  return "With no subcommand the program opens its window on the simulated adapter. A subcommand runs one task\n"
         "without a window; 'prog93 SUBCOMMAND --help' tells its options. The port options apply to the\n"
         "subcommands on a chip and go after the subcommand's name:\n"
         "  prog93 read    [--chip CHIP|auto] [--org 8|16] [--socket 1|2] [--passes N] FILE\n"
         "  prog93 write   [--chip CHIP|auto] [--org 8|16] [--socket 1|2] [--all-words] [--no-verify] [--patch] FILE\n"
         "  prog93 verify  [--chip CHIP|auto] [--org 8|16] [--socket 1|2] [--patch] FILE\n"
         "  prog93 erase   [--chip CHIP|auto] [--org 8|16] [--socket 1|2]\n"
         "  prog93 blank   [--chip CHIP|auto] [--org 8|16] [--socket 1|2]\n"
         "  prog93 copy    --from 1|2 --to 2|1 [--chip CHIP|auto] [--org 8|16] [--to-chip CHIP|auto] [--to-org 8|16]\n"
         "  prog93 probe   [--socket 1|2]\n"
         "  prog93 convert [--chip CHIP --org 8|16] IN OUT\n"
         "  prog93 list                (or prog93 -l)\n"
         "  prog93 help [SUBCOMMAND]   the same as prog93 --help, or prog93 SUBCOMMAND --help\n"
         "CHIP is " +
         genericChipNames() +
         ", or a part number 'prog93 list' shows; a .tvk FILE names its chip.\n"
         "Without --chip, or with --chip auto, read, verify, erase, blank and copy work on the chip the probe\n"
         "finds (write takes --chip auto for a byte FILE of that chip's size); --org is then needed only for a\n"
         "chip with an ORG pin, and two parts the probe cannot tell apart are refused.\n"
         "Every command on a chip probes it first and refuses an empty socket or another chip (--force\n"
         "skips that); they take --settle-ms N (default 500).\n" +
         fileFormatsHelp() +
         "\n"
         "Exit codes of the interactive program:\n"
         "  0      \"Konec programu\", --help, --version, the window closed\n"
         "  1      an unusable working directory (setpath.ini); graphics cannot be opened\n"
         "  2      a bad option, a port that cannot be opened, a fatal file error\n"
         "  3      headless: the key script ran out while the program waited for a key\n"
         "Exit codes of the subcommands:\n" +
         std::string(kBatchExitCodes) + ports::portsHelp();
}

// The checks that need the whole command line.
void checkCombination(const CLI::App& app, CommandLineState& state) {
  if (const std::optional<std::string> refusal = state.refused.firstGiven()) throw batch::UsageError(*refusal);
  const batch::BatchRequest& request = state.parsed.batch;
  if (request.command == batch::Command::None) return;
  const char* name = batch::commandName(request.command);
  for (const InteractiveOption& option : kInteractiveOptions)
    if (app.count(option.name) > 0) throw batch::UsageError(interactiveOnly(option.name));
  if (!batch::usesChip(request.command))
    for (const CLI::Option* option : app.get_options())
      if (option->get_group() == kPortOptionGroup && option->count() > 0)
        throw batch::UsageError(withoutProgrammer(name, option->get_name()));
  applyPart(state.chip, "--chip", "--org", state.parsed.batch.org);
  applyPart(state.toChip, "--to-chip", "--to-org", state.parsed.batch.toOrg);
}

}  // namespace host
