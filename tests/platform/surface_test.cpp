#include "platform/surface.h"

#include <gtest/gtest.h>

#include "platform/font.h"
#include "support/screen_assert.h"

using namespace platform;
using testsupport::filled;
using testsupport::holdsBackground;
using testsupport::textAt;

TEST(Surface, BarFillsInclusiveCornersAndClipsAtTheEdges) {
  Surface surface;
  surface.setFillStyle(FillPattern::Solid, colour::kBlue);
  surface.bar(10, 20, 12, 21);
  EXPECT_TRUE(filled(surface, 10, 20, 12, 21, colour::kBlue));
  EXPECT_TRUE(filled(surface, 9, 20, 9, 21, colour::kBlack));
  EXPECT_TRUE(filled(surface, 13, 20, 13, 21, colour::kBlack));
  EXPECT_TRUE(filled(surface, 10, 22, 12, 22, colour::kBlack));

  surface.setFillStyle(FillPattern::Solid, colour::kRed);
  surface.bar(630, 470, 640, 480);  // right and bottom edges of 640 and 480 are clipped
  EXPECT_TRUE(filled(surface, 630, 470, 639, 479, colour::kRed));
  surface.bar(-5, -5, 2, 2);
  EXPECT_TRUE(filled(surface, 0, 0, 2, 2, colour::kRed));
}

TEST(Surface, InterleaveIsAnchoredAtTheOrigin) {
  Surface surface;
  surface.setFillStyle(FillPattern::Interleave, colour::kLightGrey);
  surface.bar(0, 0, 639, 479);
  // Row 0 uses 0xCC: pixels 0,1 set, 2,3 clear; row 1 uses 0x33.
  EXPECT_EQ(surface.pixel(0, 0), colour::kLightGrey);
  EXPECT_EQ(surface.pixel(2, 0), colour::kBlack);
  EXPECT_EQ(surface.pixel(0, 1), colour::kBlack);
  EXPECT_EQ(surface.pixel(2, 1), colour::kLightGrey);

  // Filling odd-origin rectangles over other colours restores the background seamlessly.
  surface.setFillStyle(FillPattern::Solid, colour::kBlue);
  surface.bar(101, 57, 333, 211);
  surface.setFillStyle(FillPattern::Interleave, colour::kLightGrey);
  surface.bar(101, 57, 200, 100);
  surface.bar(201, 57, 333, 211);
  surface.bar(101, 101, 200, 211);
  EXPECT_TRUE(holdsBackground(surface, 0, 0, 639, 479));
}

TEST(Surface, TextPaintsOnlyGlyphBitsInTheDrawingColour) {
  Surface surface;
  surface.setFillStyle(FillPattern::Solid, colour::kBlue);
  surface.bar(0, 0, 100, 20);
  surface.setColor(colour::kYellow);
  surface.outTextXY(3, 5, "A\x1A");
  EXPECT_TRUE(textAt(surface, 3, 5, "A\x1A", colour::kYellow));
  // The background shows through the glyphs' 0-bits.
  const std::uint8_t* rows = glyph('A');
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (!((rows[row] >> (7 - column)) & 1)) {
        EXPECT_EQ(surface.pixel(3 + column, 5 + row), colour::kBlue);
      }
  // The right arrow is a glyph with pixels of its own.
  bool arrowPainted = false;
  for (int row = 0; row < 8; ++row) arrowPainted |= glyph(26)[row] != 0;
  EXPECT_TRUE(arrowPainted);
}

TEST(Surface, SavedRectanglePutsBackExactly) {
  Surface surface;
  surface.setFillStyle(FillPattern::Interleave, colour::kLightGrey);
  surface.bar(0, 0, 639, 479);
  surface.setColor(colour::kWhite);
  surface.outTextXY(477, 110, "Assembler");
  const Surface before = surface;
  const SavedRect saved = surface.getImage(477, 105, 610, 120);
  EXPECT_EQ(saved.width, 134);
  EXPECT_EQ(saved.height, 16);
  surface.setFillStyle(FillPattern::Solid, colour::kRed);
  surface.bar(477, 105, 610, 120);
  surface.putImage(477, 105, saved);
  EXPECT_TRUE(testsupport::sameSurface(surface, before));
}

TEST(Surface, LineIncludesBothEnds) {
  Surface surface;
  surface.setColor(colour::kLightGreen);
  surface.line(65, 122, 70, 122);
  EXPECT_TRUE(filled(surface, 65, 122, 70, 122, colour::kLightGreen));
  EXPECT_EQ(surface.pixel(64, 122), colour::kBlack);
  EXPECT_EQ(surface.pixel(71, 122), colour::kBlack);
}
