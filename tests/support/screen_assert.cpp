#include "support/screen_assert.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/font.h"

namespace testsupport {

namespace {

std::string at(int x, int y) {
  std::ostringstream out;
  out << "(" << x << "," << y << ")";
  return out.str();
}

bool inside(int x, int y) { return x >= 0 && y >= 0 && x < platform::kScreenWidth && y < platform::kScreenHeight; }

::testing::AssertionResult glyphCheck(const platform::Surface& surface, int x, int y, std::string_view text,
                                      std::uint8_t c, int background) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t* rows = platform::glyph(static_cast<std::uint8_t>(text[i]));
    for (int row = 0; row < platform::kGlyphSize; ++row)
      for (int column = 0; column < platform::kGlyphSize; ++column) {
        const int px = x + static_cast<int>(i) * platform::kGlyphSize + column;
        const int py = y + row;
        if (!inside(px, py)) continue;
        const bool set = (rows[row] >> (7 - column)) & 1;
        const int want = set ? c : background;
        if (want < 0) continue;
        if (surface.pixel(px, py) != want)
          return ::testing::AssertionFailure()
                 << "text \"" << text << "\" at " << at(x, y) << ": character " << i << " pixel " << at(px, py)
                 << " has colour " << int(surface.pixel(px, py)) << ", expected " << want;
      }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult textAt(const platform::Surface& surface, int x, int y, std::string_view text,
                                  std::uint8_t c) {
  return glyphCheck(surface, x, y, text, c, -1);
}

::testing::AssertionResult cellsShow(const platform::Surface& surface, int x, int y, std::string_view text,
                                     std::uint8_t c, std::uint8_t background) {
  return glyphCheck(surface, x, y, text, c, background);
}

::testing::AssertionResult filled(const platform::Surface& surface, int x1, int y1, int x2, int y2, std::uint8_t c) {
  for (int y = std::max(y1, 0); y <= std::min(y2, platform::kScreenHeight - 1); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, platform::kScreenWidth - 1); ++x)
      if (surface.pixel(x, y) != c)
        return ::testing::AssertionFailure() << "pixel " << at(x, y) << " has colour " << int(surface.pixel(x, y))
                                             << ", expected " << int(c) << " over " << at(x1, y1) << "-" << at(x2, y2);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult holdsBackground(const platform::Surface& surface, int x1, int y1, int x2, int y2) {
  platform::Surface reference;
  reference.setFillStyle(platform::FillPattern::Interleave, platform::colour::kLightGrey);
  reference.bar(0, 0, platform::kScreenWidth, platform::kScreenHeight);
  return sameRegion(surface, reference, x1, y1, x2, y2);
}

::testing::AssertionResult sameRegion(const platform::Surface& a, const platform::Surface& b, int x1, int y1, int x2,
                                      int y2) {
  for (int y = std::max(y1, 0); y <= std::min(y2, platform::kScreenHeight - 1); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, platform::kScreenWidth - 1); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel " << at(x, y) << " differs: " << int(a.pixel(x, y)) << " vs " << int(b.pixel(x, y));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameSurface(const platform::Surface& a, const platform::Surface& b) {
  return sameRegion(a, b, 0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1);
}

platform::Surface surfaceFromPng(const std::string& path) {
  platform::Surface surface;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read PNG " << path;
    return surface;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != platform::kScreenWidth || image.height != platform::kScreenHeight ||
      !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    ADD_FAILURE() << "PNG " << path << " is not a 640 x 480 screenshot";
    return surface;
  }
  for (int y = 0; y < platform::kScreenHeight; ++y)
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * platform::kScreenWidth + x) * 3;
      const std::uint32_t value = (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
      const auto* const found = std::find(platform::kPaletteRgb.begin(), platform::kPaletteRgb.end(), value);
      if (found == platform::kPaletteRgb.end()) {
        ADD_FAILURE() << "PNG " << path << " has a colour outside the palette at " << at(x, y);
        return surface;
      }
      surface.setPixel(x, y, static_cast<std::uint8_t>(found - platform::kPaletteRgb.begin()));
    }
  return surface;
}

}  // namespace testsupport
