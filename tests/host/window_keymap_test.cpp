// The window host's key map: SDL events to the key bytes the program reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/window/window_host.h"

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode keycode, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = keycode;
  event.key.keysym.mod = modifiers;
  return event;
}

SDL_Event keyDown(SDL_Keycode keycode, Uint16 modifiers = KMOD_NONE) {
  return keyEvent(SDL_KEYDOWN, keycode, modifiers);
}

SDL_Event textInput(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

struct KeyCase {
  std::string name;
  SDL_Event event;
  std::vector<std::uint8_t> bytes;
};

using Bytes = std::vector<std::uint8_t>;

TEST(WindowKeyMap, EventsGiveTheProgramsKeyBytes) {
  const KeyCase cases[] = {
      {"Up", keyDown(SDLK_UP), Bytes{0, 72}},
      {"Down", keyDown(SDLK_DOWN), Bytes{0, 80}},
      {"Left", keyDown(SDLK_LEFT), Bytes{0, 75}},
      {"Right", keyDown(SDLK_RIGHT), Bytes{0, 77}},
      {"Shift+Down", keyDown(SDLK_DOWN, KMOD_LSHIFT), Bytes{0, 80}},
      {"PgUp", keyDown(SDLK_PAGEUP), Bytes{0, 73}},
      {"PgDn", keyDown(SDLK_PAGEDOWN), Bytes{0, 81}},
      {"Home", keyDown(SDLK_HOME), Bytes{0, 71}},
      {"End", keyDown(SDLK_END), Bytes{0, 79}},
      {"Ins", keyDown(SDLK_INSERT), Bytes{0, 82}},
      {"Del", keyDown(SDLK_DELETE), Bytes{0, 83}},
      {"F1", keyDown(SDLK_F1), Bytes{0, 59}},
      {"F10", keyDown(SDLK_F10), Bytes{0, 68}},
      {"F11", keyDown(SDLK_F11), Bytes{0, 133}},
      {"F12", keyDown(SDLK_F12), Bytes{0, 134}},
      {"keypad 8, Num Lock off", keyDown(SDLK_KP_8), Bytes{0, 72}},
      {"keypad 3, Num Lock off", keyDown(SDLK_KP_3), Bytes{0, 81}},
      {"keypad 8, Num Lock on (typed as text)", keyDown(SDLK_KP_8, KMOD_NUM), Bytes{}},
      {"Enter", keyDown(SDLK_RETURN), Bytes{13}},
      {"keypad Enter", keyDown(SDLK_KP_ENTER), Bytes{13}},
      {"Esc", keyDown(SDLK_ESCAPE), Bytes{27}},
      {"Backspace", keyDown(SDLK_BACKSPACE), Bytes{8}},
      {"Tab", keyDown(SDLK_TAB), Bytes{9}},
      {"Ctrl+A", keyDown(SDLK_a, KMOD_LCTRL), Bytes{1}},
      {"Ctrl+Z", keyDown(SDLK_z, KMOD_RCTRL), Bytes{26}},
      {"text a", textInput("a"), Bytes{'a'}},
      {"text A", textInput("A"), Bytes{'A'}},
      {"text <", textInput("<"), Bytes{'<'}},
      {"text outside ASCII", textInput("\xc4\x8d"), Bytes{}},
      {"key down of plain a (its text comes separately)", keyDown(SDLK_a), Bytes{}},
      {"Alt+Enter (full screen)", keyDown(SDLK_RETURN, KMOD_LALT), Bytes{}},
      {"Alt+keypad Enter (full screen)", keyDown(SDLK_KP_ENTER, KMOD_RALT), Bytes{}},
      {"key up of Enter", keyEvent(SDL_KEYUP, SDLK_RETURN), Bytes{}},
      {"key up of Down", keyEvent(SDL_KEYUP, SDLK_DOWN), Bytes{}},
      {"Shift alone", keyDown(SDLK_LSHIFT, KMOD_LSHIFT), Bytes{}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(host::keyBytesOfEvent(c.event), c.bytes) << c.name;
}

}  // namespace
