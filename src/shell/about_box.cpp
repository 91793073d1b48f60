#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/translation.h"
#include "shell/main_menu.h"

using namespace platform;

void showAboutBox() {
  drawWindow(100, 120, 355, 225);
  setColor(colour::kYellow);
  outTextXY(115, 135, translated("Ridici program prog93"));
  outTextXY(115, 145, translated("k programatoru 93Cxx."));
  outTextXY(115, 175, translated("Verze 1.0.0"));
  outTextXY(115, 195, translated("Volne k pouziti i sireni."));
  for (;;) {
    const std::uint8_t keyCode = readKey();
    if (keyCode == key::kExtended)
      readKey();  // an extended key's scan code is never Esc
    else if (keyCode == key::kEsc)
      break;
  }
  fillBackground(100, 120, 360, 230);
  setColor(colour::kWhite);
}
