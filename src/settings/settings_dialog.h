// "Nastaveni": the dialog that changes DeviceSettings.
#pragma once

void settingsDialog();
