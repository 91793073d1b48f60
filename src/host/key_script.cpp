#include "host/key_script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/quoted_text.h"
#include "platform/stop_signals.h"
#include "platform/text.h"

namespace host {

namespace {

struct NamedKey {
  std::string_view name;  // lower case
  bool extended;          // 0 then code
  std::uint8_t code;
};

constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"enter", false, platform::key::kEnter},
    {"esc", false, platform::key::kEsc},
    {"bksp", false, platform::key::kBackspace},
    {"tab", false, platform::key::kTab},
    {"up", true, platform::scan::kUp},
    {"down", true, platform::scan::kDown},
    {"left", true, platform::scan::kLeft},
    {"right", true, platform::scan::kRight},
    {"pgup", true, platform::scan::kPgUp},
    {"pgdn", true, platform::scan::kPgDn},
    {"home", true, platform::scan::kHome},
    {"end", true, platform::scan::kEnd},
    {"ins", true, platform::scan::kIns},
    {"del", true, platform::scan::kDel},
    {"f1", true, 59},
    {"f2", true, 60},
    {"f3", true, 61},
    {"f4", true, 62},
    {"f5", true, 63},
    {"f6", true, 64},
    {"f7", true, 65},
    {"f8", true, 66},
    {"f9", true, 67},
    {"f10", true, 68},
    {"f11", true, platform::scan::kF11},
    {"f12", true, platform::scan::kF12},
}};

// How much of a too long token its error shows.
constexpr std::size_t kShownTokenLength = 32;

ScriptItem keyItem(std::uint8_t byte) { return ScriptItem{false, byte, {}}; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The byte of a "#N" token; leading zeros were dropped as it was read.
std::optional<std::uint8_t> byteOfToken(std::string_view name) {
  const std::string_view digits = name.substr(1);
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  const int value = std::stoi(std::string(digits));
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// A screenshot's name is a plain file name, so that its file stays in the
// --shots folder: no separator, no "." or "..", no NUL (which would end the
// name early).
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find(platform::kPathSeparator) == std::string_view::npos && !platform::holdsNul(name);
}

}  // namespace

KeyScriptReader::KeyScriptReader(std::string_view text) : buffer_(text), filled_(text.size()) {}

KeyScriptReader::KeyScriptReader(int fd, bool ownsFd, std::string name, std::size_t blockSize)
    : buffer_(std::max<std::size_t>(blockSize, 1), '\0'), fd_(fd), ownsFd_(ownsFd), name_(std::move(name)) {}

KeyScriptReader::~KeyScriptReader() { reset(); }

KeyScriptReader::KeyScriptReader(KeyScriptReader&& other) noexcept { *this = std::move(other); }

KeyScriptReader& KeyScriptReader::operator=(KeyScriptReader&& other) noexcept {
  if (this == &other) return *this;
  reset();
  buffer_ = std::move(other.buffer_);
  position_ = other.position_;
  filled_ = other.filled_;
  fd_ = other.fd_;
  ownsFd_ = other.ownsFd_;
  name_ = std::move(other.name_);
  ended_ = other.ended_;
  stopped_ = other.stopped_;
  pendingByte_ = other.pendingByte_;
  other.fd_ = -1;
  other.ownsFd_ = false;
  other.filled_ = other.position_ = 0;
  return *this;
}

void KeyScriptReader::reset() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ownsFd_ = false;
}

// Reads the next block, waiting for input and for a stop request at once.
bool KeyScriptReader::fill() {
  if (fd_ < 0 || ended_) return false;
  for (;;) {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {platform::stopNotifier(), POLLIN, 0}};
    if (::poll(waits, waits[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
      throw KeyScriptError("cannot read key script " + name_ + ": " + std::strerror(errno));
    if (platform::stopRequested()) {
      stopped_ = true;
      return false;
    }
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      filled_ = static_cast<std::size_t>(got);
      position_ = 0;
      return true;
    }
    if (got == 0) {
      ended_ = true;
      return false;
    }
    if (errno != EINTR && errno != EAGAIN)
      throw KeyScriptError("cannot read key script " + name_ + ": " + std::strerror(errno));
  }
}

int KeyScriptReader::nextByte() {
  if (position_ == filled_ && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[position_++]);
}

std::optional<ScriptItem> KeyScriptReader::next() {
  if (pendingByte_) {
    const std::uint8_t byte = *pendingByte_;
    pendingByte_.reset();
    return keyItem(byte);
  }
  for (;;) {
    const int c = nextByte();
    if (c < 0) return std::nullopt;
    if (c == '\n' || c == '\r') continue;
    if (c != '<') return keyItem(static_cast<std::uint8_t>(c));
    std::optional<ScriptItem> item = tokenItem();
    if (stopped_) return std::nullopt;
    return item;
  }
}

// The token after a '<', up to its '>'.
ScriptItem KeyScriptReader::tokenItem() {
  std::string token;
  for (;;) {
    const int c = nextByte();
    if (c < 0) {
      if (stopped_) return {};
      throw KeyScriptError("unclosed token in key script");
    }
    if (c == '>') break;
    // Leading zeros of a byte token are dropped as they come: the value
    // alone decides, and any number of them costs no memory.
    if (token == "#0" && isDigit(static_cast<char>(c))) {
      token.back() = static_cast<char>(c);
      continue;
    }
    if (token.size() == kMaxKeyTokenLength)
      throw KeyScriptError("too long token <" + platform::quotedText(token.substr(0, kShownTokenLength)) +
                           "...> in key script");
    token.push_back(static_cast<char>(c));
  }

  const std::string name = platform::lowerCase(token);
  if (name == "lt") return keyItem('<');
  if (name.starts_with("shot ") && token.size() > 5) {
    std::string shotName = token.substr(5);
    if (!isPlainFileName(shotName))
      throw KeyScriptError("bad screenshot name " + platform::quotedText(shotName) +
                           " in key script: a shot takes a plain file name, written to the --shots folder");
    return ScriptItem{true, 0, std::move(shotName)};
  }
  if (name.size() > 1 && name[0] == '#') {
    if (const auto byte = byteOfToken(name)) return keyItem(*byte);
    throw KeyScriptError("bad byte token <" + platform::quotedText(token) + ">");
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.name != name) continue;
    if (!key.extended) return keyItem(key.code);
    pendingByte_ = key.code;
    return keyItem(platform::key::kExtended);
  }
  throw KeyScriptError("unknown key token <" + platform::quotedText(token) + ">");
}

void KeyScriptReader::checkWhole() {
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t start = ::lseek(fd_, 0, SEEK_CUR);
  if (start < 0) return;
  while (next()) {
  }
  if (stopped_) return;
  if (::lseek(fd_, start, SEEK_SET) < 0)
    throw KeyScriptError("cannot read key script " + name_ + ": " + std::strerror(errno));
  position_ = filled_ = 0;
  ended_ = false;
}

KeyScriptReader openKeyScript(const std::string& path) {
  if (path.empty()) return KeyScriptReader();
  const bool standardInput = path == "-";
  // Without O_NONBLOCK the open of a FIFO would wait for a writer through
  // every signal; so the wait is the first read's, which a stop ends.
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    throw KeyScriptError("cannot read key script " + platform::quotedText(path) + ": " + std::strerror(errno));
  KeyScriptReader script(fd, !standardInput, standardInput ? "from standard input" : platform::quotedText(path));
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
    throw KeyScriptError("cannot read key script " + platform::quotedText(path) + ": " + std::strerror(EISDIR));
  script.checkWhole();
  return script;
}

}  // namespace host
