// The 640 x 480 drawing surface every screen paints on. Pixels are palette
// indices 0..15; the host turns them into colours only when it shows them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Palette indices of the 16-colour EGA/VGA palette.
namespace colour {
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kCyan = 3;
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kBrown = 6;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kDarkGrey = 8;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kLightCyan = 11;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kLightMagenta = 13;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;
}  // namespace colour

// RGB value of each palette index, 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kPaletteRgb;

// Fill patterns by their classic numbers.
enum class FillPattern : std::uint8_t {
  Solid = 1,       // every pixel in the fill colour
  Interleave = 9,  // rows y mod 8 even: 0xCC, odd: 0x33; 1-bits fill colour, 0-bits black
};

// A copy of a screen rectangle, taken by getImage and put back by putImage.
struct SavedRect {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, width * height
};

class Surface {
 public:
  Surface();

  // Sets pattern and colour used by bar().
  void setFillStyle(FillPattern pattern, std::uint8_t colour);
  // Fills the inclusive rectangle (x1,y1)-(x2,y2) with the fill style,
  // clipped to the surface. The pattern is anchored at (0,0).
  void bar(int x1, int y1, int x2, int y2);
  // Sets the drawing colour used by line() and outTextXY().
  void setColor(std::uint8_t colour);
  std::uint8_t color() const { return drawingColour_; }
  // A one-pixel line from (x1,y1) to (x2,y2), both ends included.
  void line(int x1, int y1, int x2, int y2);
  // Draws text with its top-left corner at (x,y), 8 pixels per character,
  // in the drawing colour; only the glyphs' 1-bits are painted.
  void outTextXY(int x, int y, std::string_view text);
  // Copies the inclusive rectangle (x1,y1)-(x2,y2); parts outside the
  // surface read as 0.
  SavedRect getImage(int x1, int y1, int x2, int y2) const;
  // Puts a saved rectangle back with its top-left corner at (x,y), clipped.
  void putImage(int x, int y, const SavedRect& rect);
  // All pixels black, drawing colour white, fill solid white.
  void clear();

  std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kScreenWidth + x]; }
  void setPixel(int x, int y, std::uint8_t colour);
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::uint8_t fillPixel(int x, int y) const;

  std::vector<std::uint8_t> pixels_;
  FillPattern fillPattern_ = FillPattern::Solid;
  std::uint8_t fillColour_ = colour::kWhite;
  std::uint8_t drawingColour_ = colour::kWhite;
};

}  // namespace platform
