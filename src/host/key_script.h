// Key scripts: text whose characters are key presses, with <Token>s for
// special keys, raw bytes and screenshots.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// One item of a script: a key byte, or a screenshot to take when the
// program next waits for a key.
struct ScriptItem {
  bool isShot = false;
  std::uint8_t byte = 0;
  std::string shotName;

  bool operator==(const ScriptItem&) const = default;
};

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a script; line feeds and carriage returns are skipped. Throws
// KeyScriptError naming the first unknown or unclosed token.
std::vector<ScriptItem> parseKeyScript(std::string_view text);

}  // namespace host
