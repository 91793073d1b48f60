#include "settings/device_settings.h"

DeviceSettings deviceSettings;
