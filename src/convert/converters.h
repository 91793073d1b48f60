// The four number converter screens.
#pragma once

void convertDecToBin();
void convertBinToDec();
void convertDecToHex();
void convertHexToDec();
