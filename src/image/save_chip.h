// "Zapis souboru": the chip in the current socket saved to a data file.
#pragma once

void saveChipToFile();
