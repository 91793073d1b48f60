// The screens' translation lookup and its reader of compiled catalogues, on
// catalogues that msgfmt compiles here from small .po files.
#include "platform/translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "support/program_run.h"

using platform::MessageCatalogue;
using testsupport::WorkArea;

namespace {

const char* const kSmallPo =
    "msgid \"\"\n"
    "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n"
    "msgid \"Nastaveni\"\n"
    "msgstr \"Settings\"\n"
    "\n"
    "msgctxt \"answer\"\n"
    "msgid \"A\"\n"
    "msgstr \"Y\"\n"
    "\n"
    "msgid \"Rezim 1\"\n"
    "msgstr \"\"\n";

// The name in area of the catalogue msgfmt compiles from po, in the given byte order.
std::string compiled(const WorkArea& area, const std::string& po, const char* endianness = "little") {
  area.writeFile("texts.po", po);
  const std::string mo = std::string("texts-") + endianness + ".mo";
  const std::string command =
      "msgfmt --endianness=" + std::string(endianness) + " -o '" + area.path(mo) + "' '" + area.path("texts.po") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return mo;
}

// The 32-bit word at offset of a little-endian catalogue, and setting it.
std::uint32_t wordAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i)
    word = word << 8 | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  return word;
}
void setWord(std::string& bytes, std::size_t offset, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(word >> (8 * i) & 0xFF);
}

// The catalogue with the translation of its entry index pointed at the
// bytes of that entry's identifier from skip on: the same bytes for skip 0,
// its tail for more.
std::string translationInItsIdentifier(std::string bytes, std::uint32_t index, std::uint32_t skip) {
  const std::size_t identifier = wordAt(bytes, 12) + 8 * index;
  const std::size_t translation = wordAt(bytes, 16) + 8 * index;
  setWord(bytes, translation, wordAt(bytes, identifier) - skip);
  setWord(bytes, translation + 4, wordAt(bytes, identifier + 4) + skip);
  return bytes;
}

// Puts the empty catalogue back when the test ends, as every other test expects.
struct CzechAgainAfterwards {
  ~CzechAgainAfterwards() { platform::useCatalogue({}); }
};

}  // namespace

TEST(Translation, ReadsWhatMsgfmtCompilesInEitherByteOrder) {
  WorkArea area;
  for (const char* endianness : {"little", "big"}) {
    SCOPED_TRACE(endianness);
    const MessageCatalogue catalogue = MessageCatalogue::read(area.path(compiled(area, kSmallPo, endianness)));
    ASSERT_NE(catalogue.find("Nastaveni"), nullptr);
    EXPECT_EQ(*catalogue.find("Nastaveni"), "Settings");
    ASSERT_NE(catalogue.find(std::string("answer\4A")), nullptr);
    EXPECT_EQ(*catalogue.find(std::string("answer\4A")), "Y");
    EXPECT_EQ(catalogue.find("A"), nullptr) << "a text with a context is found only with it";
    EXPECT_EQ(catalogue.find("Rezim 1"), nullptr) << "an untranslated text";
    EXPECT_EQ(catalogue.find(""), nullptr) << "the header is no translation";
    EXPECT_EQ(catalogue.entries().size(), 2u);
  }
}

TEST(Translation, CzechUntilACatalogueIsInUseAndAgainAfterTheEmptyOne) {
  CzechAgainAfterwards czechAfterwards;
  WorkArea area;
  EXPECT_EQ(platform::translated("Nastaveni"), "Nastaveni");
  EXPECT_EQ(platform::translatedIn("answer", "A"), "A");
  platform::useCatalogue(MessageCatalogue::read(area.path(compiled(area, kSmallPo))));
  EXPECT_EQ(platform::translated("Nastaveni"), "Settings");
  EXPECT_EQ(platform::translatedIn("answer", "A"), "Y");
  EXPECT_EQ(platform::translatedIn("other", "A"), "A");
  EXPECT_EQ(platform::translated("Rezim 1"), "Rezim 1") << "what the catalogue lacks stays Czech";
  EXPECT_EQ(platform::translated("Konec programu"), "Konec programu");
  platform::useCatalogue({});
  EXPECT_EQ(platform::translated("Nastaveni"), "Nastaveni");
}

// A file that is no whole catalogue is refused with its name and a reason,
// and nothing of it is taken.
TEST(Translation, ABrokenOrMissingFileIsRefusedByName) {
  WorkArea area;
  const std::string good = area.readFile(compiled(area, kSmallPo));
  ASSERT_GT(good.size(), 28u);
  struct Case {
    std::string name;
    std::string bytes;
    const char* reason;
  };
  std::string wrongMagic = good;
  wrongMagic[0] = 'X';
  std::string stringPastTheEnd = good;
  stringPastTheEnd[11] = '\x7f';  // the string count's high byte: the tables run past the end
  std::string unterminated = good;
  unterminated[good.find("Settings") + 8] = 'x';
  const Case cases[] = {
      {"empty.mo", "", "too short"},
      {"header-only.mo", good.substr(0, 20), "too short"},
      {"magic.mo", wrongMagic, "wrong magic number"},
      {"cut.mo", good.substr(0, good.size() - 5), "past the end"},
      {"count.mo", stringPastTheEnd, "past the end"},
      {"unterminated.mo", unterminated, "a string does not end where its length says"},
      // Strings that share bytes would let a small file copy far more than
      // its size (a 16 MiB one: hours and all memory).
      {"shared.mo", translationInItsIdentifier(good, 1, 0), "two strings share bytes"},
      {"tail.mo", translationInItsIdentifier(good, 1, 3), "two strings share bytes"},
      {"huge.mo", good + std::string(16 * 1024 * 1024, '\0'), "larger than any catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area.writeFile(c.name, c.bytes);
    try {
      MessageCatalogue::read(area.path(c.name));
      ADD_FAILURE() << "read";
    } catch (const platform::Error& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(area.path(c.name)), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
      EXPECT_EQ(error.exitCode(), platform::exit_code::kFatal);
    }
  }
  EXPECT_THROW(MessageCatalogue::read(area.path("missing.mo")), platform::Error);
}

// A control byte of a translation reaches no terminal or screen as it is:
// it is shown as its escape, as in every message.
TEST(Translation, AControlByteOfATranslationIsShownAsItsEscape) {
  WorkArea area;
  const MessageCatalogue catalogue = MessageCatalogue::read(area.path(
      compiled(area, "msgid \"Chybi soubor setpath.ini!\"\nmsgstr \"\\033]0;title\\007\\033[31mMissing\\r\\tnow\"\n")));
  ASSERT_NE(catalogue.find("Chybi soubor setpath.ini!"), nullptr);
  EXPECT_EQ(*catalogue.find("Chybi soubor setpath.ini!"), "\\033]0;title\\a\\033[31mMissing\\r\\tnow");
}
