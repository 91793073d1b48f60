// The screens' texts in the language of the run. Every text a screen shows
// is written in the code in Czech, and that Czech text is its identifier in
// a compiled gettext catalogue (a .mo file, the GNU gettext format) that
// holds the text in another language. Without a catalogue, or for a text the
// catalogue does not hold, the Czech text is shown: the program speaks Czech
// unless a catalogue is put in use.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// A compiled catalogue held in memory: identifier to translation. The empty
// catalogue translates nothing.
class MessageCatalogue {
 public:
  MessageCatalogue() = default;

  // Reads the .mo file at path (either byte order). Throws platform::Error
  // naming the file and the reason when it cannot be read, is larger than
  // any catalogue of the program, is no compiled catalogue or has strings
  // that share bytes; nothing of a broken file is taken. A translation's
  // control bytes are kept as their C escapes (\033), as messages show them.
  static MessageCatalogue read(const std::string& path);
  // The same from the file's bytes; where names the file in the error.
  static MessageCatalogue parse(std::string_view bytes, const std::string& where);

  // The translation of key ("context\4identifier" for a text with a
  // context); nullptr when the catalogue holds none. The catalogue's own
  // header (the empty identifier) and an empty translation are never taken.
  const std::string* find(std::string_view key) const;
  // Every identifier with its translation, for checking the catalogue.
  const std::unordered_map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, std::string> entries_;
};

// Makes catalogue the one every translated() call reads, for the rest of the
// run (or until the next call); the empty catalogue puts Czech back.
void useCatalogue(MessageCatalogue catalogue);

// The text to show for the Czech text czech: its translation in the
// catalogue in use, else czech itself.
std::string translated(std::string_view czech);
// The same for a Czech text that needs a context to tell it from the same
// text meaning something else (a one-letter answer key, say).
std::string translatedIn(std::string_view context, std::string_view czech);

// Marks a Czech text held in a table, which its screen passes to
// translated() when it shows it, so that the tools that collect the texts
// to translate find it there too. It changes nothing.
constexpr std::string_view translatable(std::string_view czech) { return czech; }

}  // namespace platform
