// The keyboard: one blocking read gives one byte.
#pragma once

#include <cstdint>

namespace platform {

// Extended-key scan codes, delivered after a 0 byte.
namespace scan {
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kPgDn = 81;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kIns = 82;
constexpr std::uint8_t kDel = 83;
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kF11 = 133;
constexpr std::uint8_t kF12 = 134;
}  // namespace scan

namespace key {
constexpr std::uint8_t kExtended = 0;  // first byte of an extended key
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
}  // namespace key

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is available and returns its byte: the character, or
  // 0 followed by the scan code on the next call for an extended key. The
  // host may end the program from here (window closed, script used up).
  virtual std::uint8_t readKey() = 0;
};

// Reads one key from the installed keyboard.
std::uint8_t readKey();

// Upper-cases a-z; every other byte is returned unchanged.
std::uint8_t upCase(std::uint8_t c);

}  // namespace platform
