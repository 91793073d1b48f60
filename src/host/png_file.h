// The surface as a PNG file, in the palette's RGB colours.
#pragma once

#include <string>

#include "platform/surface.h"

namespace host {

// Writes the surface to path; false when the file cannot be written.
bool writeSurfacePng(const platform::Surface& surface, const std::string& path);

}  // namespace host
