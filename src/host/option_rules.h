// The value checks of the command-line options: each says what is wrong in
// one complete sentence that begins with the option's name.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace host {

// A validator that may rewrite the value into its canonical form; it returns
// the complete sentence of what is wrong, or nothing.
CLI::Validator rule(std::function<std::string(std::string&)> check);

// A whole decimal number from low to high; meaning says what it is ("a socket").
CLI::Validator wholeNumber(const std::string& name, long low, long high, const std::string& meaning);

}  // namespace host
