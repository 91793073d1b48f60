#include "platform/graphics.h"

#include "platform/host.h"

namespace platform {

namespace {
bool opened = false;
bool isOpen = false;
}  // namespace

bool openGraphics() {
  isOpen = display().open();
  opened = opened || isOpen;
  return isOpen;
}

void closeGraphics() {
  if (isOpen) display().close();
  isOpen = false;
}

bool graphicsWereOpened() { return opened; }

Surface& screen() {
  static Surface surface;
  return surface;
}

void setFillStyle(FillPattern pattern, std::uint8_t colour) { screen().setFillStyle(pattern, colour); }
void bar(int x1, int y1, int x2, int y2) { screen().bar(x1, y1, x2, y2); }
void setColor(std::uint8_t colour) { screen().setColor(colour); }
void line(int x1, int y1, int x2, int y2) { screen().line(x1, y1, x2, y2); }
void outTextXY(int x, int y, std::string_view text) { screen().outTextXY(x, y, text); }
SavedRect getImage(int x1, int y1, int x2, int y2) { return screen().getImage(x1, y1, x2, y2); }
void putImage(int x, int y, const SavedRect& rect) { screen().putImage(x, y, rect); }
void clearDevice() { screen().clear(); }

void fillBackground(int x1, int y1, int x2, int y2) {
  setFillStyle(FillPattern::Interleave, colour::kLightGrey);
  bar(x1, y1, x2, y2);
}

void drawWindow(int x1, int y1, int x2, int y2) {
  setFillStyle(FillPattern::Solid, colour::kBlack);
  bar(x1 + kWindowShadowOffset, y1 + kWindowShadowOffset, x2 + kWindowShadowOffset, y2 + kWindowShadowOffset);
  setFillStyle(FillPattern::Solid, colour::kBlue);
  bar(x1, y1, x2, y2);
}

}  // namespace platform
