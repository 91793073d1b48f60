// The one current programming target: chip type, socket and organisation.
#pragma once

#include <cstdint>

struct DeviceSettings {
  std::uint8_t chipType = 1;  // 1 = 93C46, 2 = 93C56, 3 = 93C57, 4 = 93C66
  std::uint8_t block = 1;     // programmer socket, 1 or 2
  std::uint8_t mode = 1;      // 1 = 8-bit words (ORG low), 2 = 16-bit words (ORG high)
};

// Read by every chip operation at every call; written by start-up, the
// settings dialog, reading a data file and, for their duration, the copies.
extern DeviceSettings deviceSettings;
