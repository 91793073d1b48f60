// The drawing interface the screens use: the classic PC graphics calls, all
// acting on the one program surface (platform::screen()).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/surface.h"

namespace platform {

// Opens the installed display; false when graphics cannot be opened.
bool openGraphics();
// Closes the display if it is open (back to text mode).
void closeGraphics();
// True once openGraphics has succeeded in this run.
bool graphicsWereOpened();

// The program's surface. It lives for the whole run.
Surface& screen();

void setFillStyle(FillPattern pattern, std::uint8_t colour);
void bar(int x1, int y1, int x2, int y2);
void setColor(std::uint8_t colour);
void line(int x1, int y1, int x2, int y2);
void outTextXY(int x, int y, std::string_view text);
SavedRect getImage(int x1, int y1, int x2, int y2);
void putImage(int x, int y, const SavedRect& rect);
void clearDevice();

// Fills the rectangle with the main screen's background (pattern 9 in light
// grey), which removes a window seamlessly. Leaves that fill style set.
void fillBackground(int x1, int y1, int x2, int y2);

// How far a window's shadow lies right of and below the window.
constexpr int kWindowShadowOffset = 5;

// Paints a window: its black shadow of the same size 5 pixels right and 5
// down first, then the solid blue window (x1,y1)-(x2,y2). Leaves fill solid blue.
void drawWindow(int x1, int y1, int x2, int y2);

}  // namespace platform
