#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font.h"

namespace platform {

const std::array<std::uint32_t, 16> kPaletteRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {
bool onSurface(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }
}  // namespace

Surface::Surface() : pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, colour::kBlack) {}

void Surface::setFillStyle(FillPattern pattern, std::uint8_t colour) {
  fillPattern_ = pattern;
  fillColour_ = colour & 0x0F;
}

std::uint8_t Surface::fillPixel(int x, int y) const {
  if (fillPattern_ == FillPattern::Solid) return fillColour_;
  const std::uint8_t rowBits = (y % 8) % 2 == 0 ? 0xCC : 0x33;
  return (rowBits >> (7 - x % 8)) & 1 ? fillColour_ : colour::kBlack;
}

void Surface::bar(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) pixels_[static_cast<std::size_t>(y) * kScreenWidth + x] = fillPixel(x, y);
}

void Surface::setColor(std::uint8_t colour) { drawingColour_ = colour & 0x0F; }

void Surface::setPixel(int x, int y, std::uint8_t colour) {
  if (onSurface(x, y)) pixels_[static_cast<std::size_t>(y) * kScreenWidth + x] = colour;
}

void Surface::line(int x1, int y1, int x2, int y2) {
  // Bresenham, both end points included.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setPixel(x1, y1, drawingColour_);
    if (x1 == x2 && y1 == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y1 += stepY;
    }
  }
}

void Surface::outTextXY(int x, int y, std::string_view text) {
  for (const char c : text) {
    const std::uint8_t* rows = glyph(static_cast<std::uint8_t>(c));
    for (int row = 0; row < kGlyphSize; ++row)
      for (int column = 0; column < kGlyphSize; ++column)
        if ((rows[row] >> (7 - column)) & 1) setPixel(x + column, y + row, drawingColour_);
    x += kGlyphSize;
  }
}

SavedRect Surface::getImage(int x1, int y1, int x2, int y2) const {
  SavedRect rect;
  rect.width = std::max(0, x2 - x1 + 1);
  rect.height = std::max(0, y2 - y1 + 1);
  rect.pixels.assign(static_cast<std::size_t>(rect.width) * rect.height, colour::kBlack);
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x)
      if (onSurface(x1 + x, y1 + y)) rect.pixels[static_cast<std::size_t>(y) * rect.width + x] = pixel(x1 + x, y1 + y);
  return rect;
}

void Surface::putImage(int x, int y, const SavedRect& rect) {
  for (int row = 0; row < rect.height; ++row)
    for (int column = 0; column < rect.width; ++column)
      setPixel(x + column, y + row, rect.pixels[static_cast<std::size_t>(row) * rect.width + column]);
}

void Surface::clear() {
  std::fill(pixels_.begin(), pixels_.end(), colour::kBlack);
  drawingColour_ = colour::kWhite;
  fillPattern_ = FillPattern::Solid;
  fillColour_ = colour::kWhite;
}

}  // namespace platform
