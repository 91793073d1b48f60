#include "platform/font.h"

#include <SDL2/SDL2_gfxPrimitives_font.h>

namespace platform {

const std::uint8_t* glyph(std::uint8_t code) {
  return &gfxPrimitivesFontdata[static_cast<unsigned>(code) * kGlyphSize];
}

}  // namespace platform
