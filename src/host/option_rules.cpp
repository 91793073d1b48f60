#include "host/option_rules.h"

#include <charconv>

namespace host {

CLI::Validator rule(std::function<std::string(std::string&)> check) { return CLI::Validator(std::move(check), ""); }

CLI::Validator wholeNumber(const std::string& name, long low, long high, const std::string& meaning) {
  return rule([=](std::string& value) -> std::string {
    long number = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (failure == std::errc() && end == value.data() + value.size() && number >= low && number <= high) return {};
    return name + " " + value + " is not " + meaning + "; give a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  });
}

}  // namespace host
