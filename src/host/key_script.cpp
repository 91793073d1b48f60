#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/keyboard.h"

namespace host {

namespace {

struct NamedKey {
  std::string_view name;  // lower case
  bool extended;          // 0 then code
  std::uint8_t code;
};

constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"enter", false, platform::key::kEnter},  {"esc", false, platform::key::kEsc},
    {"bksp", false, platform::key::kBackspace}, {"tab", false, platform::key::kTab},
    {"up", true, platform::scan::kUp},        {"down", true, platform::scan::kDown},
    {"left", true, platform::scan::kLeft},    {"right", true, platform::scan::kRight},
    {"pgup", true, platform::scan::kPgUp},    {"pgdn", true, platform::scan::kPgDn},
    {"home", true, platform::scan::kHome},    {"end", true, platform::scan::kEnd},
    {"ins", true, platform::scan::kIns},      {"del", true, platform::scan::kDel},
    {"f1", true, 59},  {"f2", true, 60},  {"f3", true, 61}, {"f4", true, 62},
    {"f5", true, 63},  {"f6", true, 64},  {"f7", true, 65}, {"f8", true, 66},
    {"f9", true, 67},  {"f10", true, 68}, {"f11", true, platform::scan::kF11},
    {"f12", true, platform::scan::kF12},
}};

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

ScriptItem keyItem(std::uint8_t byte) { return ScriptItem{false, byte, {}}; }

void appendToken(std::string_view token, std::vector<ScriptItem>& items) {
  const std::string name = lowered(token);
  if (name == "lt") {
    items.push_back(keyItem('<'));
    return;
  }
  if (name.rfind("shot ", 0) == 0 && token.size() > 5) {
    items.push_back(ScriptItem{true, 0, std::string(token.substr(5))});
    return;
  }
  if (name.size() > 1 && name[0] == '#') {
    const std::string digits = name.substr(1);
    if (std::all_of(digits.begin(), digits.end(), ::isdigit)) {
      // Leading zeros are allowed; the value decides.
      const std::size_t significant = digits.find_first_not_of('0');
      const std::string value = significant == std::string::npos ? "0" : digits.substr(significant);
      if (value.size() <= 3 && std::stoi(value) <= 255) {
        items.push_back(keyItem(static_cast<std::uint8_t>(std::stoi(value))));
        return;
      }
    }
    throw KeyScriptError("bad byte token <" + std::string(token) + ">");
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name != name) continue;
    if (key.extended) items.push_back(keyItem(platform::key::kExtended));
    items.push_back(keyItem(key.code));
    return;
  }
  throw KeyScriptError("unknown key token <" + std::string(token) + ">");
}

}  // namespace

std::vector<ScriptItem> parseKeyScript(std::string_view text) {
  std::vector<ScriptItem> items;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '\n' || c == '\r') continue;
    if (c != '<') {
      items.push_back(keyItem(static_cast<std::uint8_t>(c)));
      continue;
    }
    const std::size_t close = text.find('>', pos + 1);
    if (close == std::string_view::npos) throw KeyScriptError("unclosed token in key script");
    appendToken(text.substr(pos + 1, close - pos - 1), items);
    pos = close;
  }
  return items;
}

}  // namespace host
