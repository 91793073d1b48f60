// The languages of the screens (--lang) and where the catalogue of each is
// found: beside the program in its build tree, or under the program's install
// prefix, so that a built and an installed program each find their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScreenLanguage {
  const char* code;     // the --lang value
  const char* name;     // in English, for --help
  bool needsCatalogue;  // false for Czech, the language the texts are written in
};

// The first is the default.
inline constexpr ScreenLanguage kScreenLanguages[] = {{"cs", "Czech", false}, {"en", "English", true}};

// The language of that code (lower case), if the screens have it.
std::optional<ScreenLanguage> screenLanguage(std::string_view code);
// "cs (Czech) or en (English)".
std::string screenLanguageNames();

// Where the catalogue of language is looked for, in this order: the
// program's build tree (locale/ beside the executable), then the locale
// folder of the prefix it is installed under.
std::vector<std::string> catalogueCandidates(std::string_view language);

// Puts the catalogue of language in use for the screens (nothing for
// Czech). Throws platform::Error when it cannot be read, or when there is
// none in the places catalogueCandidates names.
void useScreenLanguage(std::string_view language);

}  // namespace host
