// Assertions about what a surface shows, for the screen tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace testsupport {

// Every 1-bit of each glyph of text, drawn with its top-left corner at (x,y),
// has colour c on the surface.
::testing::AssertionResult textAt(const platform::Surface& surface, int x, int y, std::string_view text,
                                  std::uint8_t c);
// Like textAt, and also every 0-bit of the glyphs has colour background: the
// cells show exactly that text on that background.
::testing::AssertionResult cellsShow(const platform::Surface& surface, int x, int y, std::string_view text,
                                     std::uint8_t c, std::uint8_t background);
// Every pixel of the inclusive rectangle (clipped to the surface) has colour c.
::testing::AssertionResult filled(const platform::Surface& surface, int x1, int y1, int x2, int y2, std::uint8_t c);
// The inclusive rectangle shows the main screen's background: pattern 9 in colour 7.
::testing::AssertionResult holdsBackground(const platform::Surface& surface, int x1, int y1, int x2, int y2);
// The two surfaces agree on every pixel of the inclusive rectangle.
::testing::AssertionResult sameRegion(const platform::Surface& a, const platform::Surface& b, int x1, int y1, int x2,
                                      int y2);
// The two surfaces agree everywhere.
::testing::AssertionResult sameSurface(const platform::Surface& a, const platform::Surface& b);

// Reads a PNG written by the program back into palette indices. Fails the
// current test when the file is missing or holds a colour outside the palette.
platform::Surface surfaceFromPng(const std::string& path);

}  // namespace testsupport
