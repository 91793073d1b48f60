#include "programmer/device_settings.h"

DeviceSettings deviceSettings;
