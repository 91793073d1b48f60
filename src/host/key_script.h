// Key scripts: text whose characters are key presses, with <Token>s for
// special keys, raw bytes and screenshots. A script is read as a stream, one
// item at a time, so its length costs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace host {

// One item of a script: a key byte, or a screenshot to take when the
// program next waits for a key.
struct ScriptItem {
  bool isShot = false;
  std::uint8_t byte = 0;
  std::string shotName;

  bool operator==(const ScriptItem&) const = default;
};

// A bad token, an unclosed one, or a script that cannot be read; what() is
// the one-line reason. Met while the program runs, it is the fatal stop.
struct KeyScriptError : platform::Error {
  using platform::Error::Error;
};

// The longest token: "shot " and a file name.
constexpr std::size_t kMaxKeyTokenLength = 5 + 4096;

class KeyScriptReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // A script held in memory (a copy of text).
  explicit KeyScriptReader(std::string_view text = {});
  // The script read from descriptor fd, block by block; the reader closes fd
  // when ownsFd. name is what a read error names.
  KeyScriptReader(int fd, bool ownsFd, std::string name, std::size_t blockSize = kBlockSize);
  ~KeyScriptReader();
  KeyScriptReader(KeyScriptReader&& other) noexcept;
  KeyScriptReader& operator=(KeyScriptReader&& other) noexcept;
  KeyScriptReader(const KeyScriptReader&) = delete;
  KeyScriptReader& operator=(const KeyScriptReader&) = delete;

  // The next item; nothing at the end of the script, or when a requested stop
  // (host/stop_signals.h) cut a wait for more input short. Line feeds and
  // carriage returns are skipped. Throws KeyScriptError on an unknown,
  // unclosed or too long token and on a read error.
  std::optional<ScriptItem> next();

  // Reads a script in a regular file through to its end, throwing
  // KeyScriptError at its first bad token, and goes back to where it began:
  // a bad script is refused before the program starts. Does nothing for any
  // other script (in memory, a pipe, a terminal, a device); those are
  // checked as they are read.
  void checkWhole();

 private:
  int nextByte();
  bool fill();
  ScriptItem tokenItem();
  void reset();

  std::string buffer_;  // the text, or the block read last
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string name_;
  bool ended_ = false;
  bool stopped_ = false;
  std::optional<std::uint8_t> pendingByte_;  // the scan code after an extended key's zero
};

// Opens the script of --keys: a file, or standard input for "-". A file is
// checked whole before it is used (checkWhole). Throws KeyScriptError.
KeyScriptReader openKeyScript(const std::string& path);

}  // namespace host
