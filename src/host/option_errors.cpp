#include "host/option_errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/options.h"
#include "platform/quoted_text.h"
#include "platform/text.h"
#include "programmer/chip_parts.h"

namespace host {

namespace {

// Levenshtein distance, for "did you mean".
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The nearest of the names, if it is near enough to be a slip of the keys.
std::optional<std::string> nearest(const std::string& typed, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t bestDistance = std::max<std::size_t>(2, typed.size() / 3) + 1;
  for (const std::string& name : names) {
    const std::size_t distance = editDistance(platform::lowerCase(typed), name);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

std::vector<std::string> visibleOptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    if (!option->get_group().empty())
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

// An option that --name or --name=value names.
std::string optionNameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

bool isOptionLike(const std::string& argument) { return argument.size() >= 2 && argument[0] == '-'; }

// An option the command does not take, with the nearest one it does.
std::string unknownOptionReason(const std::string& optionName, const CLI::App& owner, const CLI::App* command) {
  std::string reason = optionName + " is not an option" + (command ? " of " + command->get_name() : std::string());
  if (const std::optional<std::string> guess = nearest(optionName, visibleOptionNames(owner)))
    reason += "; did you mean " + *guess + "?";
  return reason;
}

// "prog93 -q probe": the top level keeps what it does not take, before the
// subcommand's name, where only the port options may stand.
std::optional<std::string> beforeSubcommandReason(const CLI::App& app, const CLI::App& command) {
  for (const std::string& extra : app.remaining(false)) {
    if (!isOptionLike(extra)) continue;
    const std::string optionName = optionNameOf(extra);
    const CLI::Option* option = command.get_option_no_throw(optionName);
    if (!option || option->get_positional()) return unknownOptionReason(optionName, command, &command);
    return optionName + " goes after the subcommand: 'prog93 " + command.get_name() + " " + optionName + " ...'";
  }
  return std::nullopt;
}

// "write 93C46 a.bin": a chip name where a file name goes, for a command
// that takes --chip.
std::optional<std::string> chipNameReason(const CLI::App& command, const std::vector<std::string>& extras) {
  if (!command.get_option_no_throw("--chip")) return std::nullopt;
  std::vector<std::string> arguments;
  for (const CLI::Option* option : command.get_options())
    if (option->get_positional()) std::ranges::copy(option->results(), std::back_inserter(arguments));
  std::ranges::copy(extras, std::back_inserter(arguments));
  for (const std::string& argument : arguments)
    if (chipPartOfName(argument)) return argument + " names a chip, not a file; give --chip " + argument;
  return std::nullopt;
}

// Arguments the parser could not place, in the order given.
std::string extrasReason(const CLI::App& app, const CLI::App* command) {
  if (command)
    if (const std::optional<std::string> reason = beforeSubcommandReason(app, *command)) return *reason;
  const CLI::App& owner = command ? *command : app;
  const std::vector<std::string> extras = owner.remaining(false);
  if (extras.empty()) return "unexpected arguments";
  const std::string& first = extras.front();
  if (!command && first.rfind('-', 0) != 0) {
    const std::optional<std::string> guess = nearest(first, subcommandNames(app));
    if (guess) return "'" + first + "' is not a subcommand; did you mean '" + *guess + "'?";
    return "'" + first + "' is not a subcommand; the subcommands are " + joined(subcommandNames(app));
  }
  for (const std::string& extra : extras)
    if (isOptionLike(extra)) return unknownOptionReason(optionNameOf(extra), owner, command);
  if (command)
    if (const std::optional<std::string> reason = chipNameReason(*command, extras)) return *reason;
  std::string takes;
  for (const CLI::Option* option : owner.get_options())
    if (option->get_positional()) takes += (takes.empty() ? "" : " ") + option->get_name();
  return (extras.size() > 1 ? "the arguments " : "the argument ") + joined(extras) +
         (extras.size() > 1 ? " are" : " is") + " not expected; " +
         (command ? command->get_name() : std::string("prog93")) +
         (takes.empty() ? " takes no file names" : " takes " + takes);
}

// The option a library message begins with ("--socket: ...").
std::string leadingName(const std::string& message) {
  const std::size_t end = message.find_first_of(": ");
  return message.substr(0, end);
}

}  // namespace

std::vector<std::string> subcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

std::string plainReason(const CLI::ParseError& error, const CLI::App& app, const CLI::App* command) {
  const std::string message = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return extrasReason(app, command);
  if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    // Every rule writes a whole sentence beginning with the option's name;
    // the library puts the name in front once more.
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos && message.compare(colon + 2, colon, message, 0, colon) == 0)
      return message.substr(colon + 2);
    return message;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    const CLI::App& owner = command ? *command : app;
    // A mistyped or misplaced option is the cause of what seems missing.
    if (!owner.remaining(false).empty() || !app.remaining(false).empty()) return extrasReason(app, command);
    const std::string name = leadingName(message);
    for (const CLI::Option* option : owner.get_options())
      if (option->get_name() == name && !option->get_positional())
        return name + " is missing; add " + name + " " + option->get_type_name();
    return name + " is missing; name it after the options";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    const std::string name = leadingName(message);
    if (message.find("At Most") != std::string::npos) return name + " is given more than once; give it once";
    return name + " needs a value";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    if (message.find("for a flag") != std::string::npos || message.find("true/false") != std::string::npos)
      return leadingName(message) + " takes no value";
    return "a value is not of the kind its option takes (" + message + ")";
  }
  return message;
}

std::string usageErrorLine(const std::string& subcommand, const std::string& reason) {
  const std::string where = subcommand.empty() ? "" : subcommand + ": ";
  const std::string help = subcommand.empty() ? "prog93 --help" : "prog93 " + subcommand + " --help";
  const bool sentenceEnds = !reason.empty() && (reason.back() == '?' || reason.back() == '.');
  return platform::visibleText("prog93: " + where + reason + (sentenceEnds ? "" : ".") + " See '" + help + "'.");
}

}  // namespace host
