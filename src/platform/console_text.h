// The text console, used before graphics are opened.
#pragma once

#include <string_view>

namespace platform {

// Writes the text to standard output as it stands (no line end added).
void writeConsoleText(std::string_view text);

}  // namespace platform
