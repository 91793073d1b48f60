// The seven 93Cxx instructions, each one complete frame on the socket of the
// chip given, with its chip type and mode. None reports an error; those that
// wait for the chip to finish programming tell how the wait ended.
#pragma once

#include <cstdint>
#include <optional>

#include "programmer/chip_in_socket.h"
#include "programmer/microwire.h"

void issueEwen(Microwire& bus, const ChipInSocket& chip);
void issueEwds(Microwire& bus, const ChipInSocket& chip);
ReadyWait issueEral(Microwire& bus, const ChipInSocket& chip);
ReadyWait issueWral(Microwire& bus, const ChipInSocket& chip, std::uint16_t value);
// settle == 1 waits the chip's settleMillis after selecting it.
ReadyWait issueWrite(Microwire& bus, const ChipInSocket& chip, std::uint16_t address, std::uint16_t value,
                     std::uint8_t settle);
ReadyWait issueErase(Microwire& bus, const ChipInSocket& chip, std::uint16_t address);
// The word at address.
std::uint16_t issueRead(Microwire& bus, const ChipInSocket& chip, std::uint16_t address, std::uint8_t settle);

// A READ cut short, to learn whether a chip answers and how many address
// bits it takes, whatever the chip type: start bit and READ opcode, then
// address bits of 0 one at a time with DO sampled after each (every 93Cxx
// drives a dummy 0 after its last address bit; until then DO reads high).
// The frame ends with CS low at the first 0, which changes nothing on the
// chip. The number of address bits the chip took, nothing when no 0 came
// within mostBits.
std::optional<int> issueProbeRead(Microwire& bus, const ChipInSocket& chip, int mostBits);

// Sends address with shiftOut, addressBits of the chip's type and mode wide.
void shiftAddress(Microwire& bus, const ChipInSocket& chip, std::uint16_t address);
