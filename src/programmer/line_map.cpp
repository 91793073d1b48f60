#include "programmer/microwire.h"

// Socket 1 on data bits 0-3 and status bit 5 (Paper End); socket 2 on data
// bits 4-7 and status bit 4 (Select).
const SocketLines kSocketLines[2] = {
    {0x01, 0x02, 0x04, 0x08, 0x20},
    {0x10, 0x20, 0x40, 0x80, 0x10},
};
