// The 8 x 8 PC character set used for every text on the surface.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kGlyphSize = 8;

// The eight rows of a character's glyph, top first; bit 7 is the leftmost
// pixel. Codes 26 and 27 are the right and left arrows.
const std::uint8_t* glyph(std::uint8_t code);

}  // namespace platform
