// The memory viewer: the MemoryImage page by page, up to 130 words a page.
#pragma once

#include <string>

// Reads the chip (readChipFirst) or loads the data file fileName (its complete
// name on disk) into the image, then shows it until Esc. The caller saves and
// clears the screen around it.
void showImage(bool readChipFirst, const std::string& fileName = {});
