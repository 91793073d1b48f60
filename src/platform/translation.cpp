#include "platform/translation.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/quoted_text.h"

namespace platform {

namespace {

// The GNU gettext .mo layout: a header of 32-bit words (magic, revision,
// string count, offsets of the identifier and translation tables), each
// table holding a length and an offset per string.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderBytes = 28;
// Identifiers and their context are joined by this byte in the file.
constexpr char kContextSeparator = '\4';
// A catalogue larger than this is no catalogue of this program's texts.
constexpr std::size_t kMaxCatalogueBytes = 16 * 1024 * 1024;

class MoReader {
 public:
  MoReader(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

  std::unordered_map<std::string, std::string> entries() {
    if (bytes_.size() > kMaxCatalogueBytes) fail("larger than any catalogue of prog93");
    if (bytes_.size() < kHeaderBytes) fail("too short");
    const std::uint32_t magic = wordAt(0);
    if (magic == kSwappedMagic)
      swapped_ = true;
    else if (magic != kMagic)
      fail("no compiled gettext catalogue (wrong magic number)");
    if (wordAt(4) >> 16 > 1) fail("a format revision this program does not know");
    const std::uint32_t count = wordAt(8);
    const std::uint32_t identifiers = wordAt(12);
    const std::uint32_t translations = wordAt(16);
    for (const std::uint32_t table : {identifiers, translations})
      if (table > bytes_.size() || (bytes_.size() - table) / 8 < count)
        fail("a table reaches past the end of the file");
    // Each byte belongs to one string at most, so that what is copied stays
    // within the file's size however the tables point.
    std::vector<bool> taken(bytes_.size());
    std::unordered_map<std::string, std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string identifier(stringAt(identifiers, i, taken));
      // Shown as messages show outside text: a control byte as its escape.
      std::string translation = visibleText(stringAt(translations, i, taken));
      // An empty translation is none, as gettext takes it.
      if (!identifier.empty() && !translation.empty()) entries.emplace(std::move(identifier), std::move(translation));
    }
    return entries;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw Error("cannot read message catalogue " + quotedText(where_) + ": " + why);
  }

  std::uint32_t wordAt(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) fail("a table reaches past the end of the file");
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[offset + static_cast<std::size_t>(swapped_ ? 3 - i : i)]);
      word |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return word;
  }

  // String index of the table at tableOffset: its length word, then its
  // offset word. Its bytes and the NUL after them are marked in taken.
  std::string_view stringAt(std::uint32_t tableOffset, std::uint32_t index, std::vector<bool>& taken) const {
    const std::size_t entry = static_cast<std::size_t>(tableOffset) + 8 * static_cast<std::size_t>(index);
    const std::uint32_t length = wordAt(entry);
    const std::uint32_t offset = wordAt(entry + 4);
    if (offset > bytes_.size() || bytes_.size() - offset < static_cast<std::size_t>(length) + 1)
      fail("a string reaches past the end of the file");
    if (bytes_[offset + length] != '\0') fail("a string does not end where its length says");
    for (std::size_t at = offset; at <= offset + static_cast<std::size_t>(length); ++at) {
      if (taken[at]) fail("two strings share bytes");
      taken[at] = true;
    }
    return bytes_.substr(offset, length);
  }

  std::string_view bytes_;
  const std::string& where_;
  bool swapped_ = false;
};

MessageCatalogue& catalogueInUse() {
  static MessageCatalogue catalogue;
  return catalogue;
}

}  // namespace

MessageCatalogue MessageCatalogue::parse(std::string_view bytes, const std::string& where) {
  MessageCatalogue catalogue;
  catalogue.entries_ = MoReader(bytes, where).entries();
  return catalogue;
}

MessageCatalogue MessageCatalogue::read(const std::string& path) {
  const FileContents file = readFileStart(path, kMaxCatalogueBytes + 1);
  if (file.status != ReadStatus::Ok)
    throw Error("cannot read message catalogue " + quotedText(path) + ": " + file.reason);
  return parse(file.bytes, path);
}

const std::string* MessageCatalogue::find(std::string_view key) const {
  const auto found = entries_.find(std::string(key));
  return found == entries_.end() ? nullptr : &found->second;
}

void useCatalogue(MessageCatalogue catalogue) { catalogueInUse() = std::move(catalogue); }

std::string translated(std::string_view czech) {
  const std::string* translation = catalogueInUse().find(czech);
  return translation ? *translation : std::string(czech);
}

std::string translatedIn(std::string_view context, std::string_view czech) {
  const std::string* translation = catalogueInUse().find(std::string(context) + kContextSeparator + std::string(czech));
  return translation ? *translation : std::string(czech);
}

}  // namespace platform
