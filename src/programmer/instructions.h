// The seven 93Cxx instructions, each one complete frame on the current socket
// with the current chip type and mode. None reports an error.
#pragma once

#include <cstdint>
#include <string>

void issueEwen();
void issueEwds();
void issueEral();
void issueWral(std::uint16_t value);
// settle == 1 waits 500 ms after selecting the chip.
void issueWrite(std::uint16_t address, std::uint16_t value, std::uint8_t settle);
void issueErase(std::uint16_t address);
// The word at address: unsigned decimal when decimal is true, else upper-case
// hex without leading zeros ("0" for zero).
std::string issueRead(std::uint16_t address, std::uint8_t settle, bool decimal);

// Sends address with shiftOut, addressBits of the current chip type and mode wide.
void shiftAddress(std::uint16_t address);
