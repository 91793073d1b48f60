// The two-socket adapter's wiring on a parallel port's registers: which data
// bit drives each socket's CS, CLK, DI and ORG, and which status bit carries
// its DO. This is the hardware's own description, kept apart from the
// program's line map, so that the simulator and the trace check that map
// rather than mirror it.
#pragma once

#include <array>
#include <cstdint>

namespace ports {

struct AdapterSocketWiring {
  std::uint8_t cs;  // data-register bit masks
  std::uint8_t clk;
  std::uint8_t di;
  std::uint8_t org;
  std::uint8_t doStatus;  // status-register bit mask
};

// Socket 1 on data bits 0-3 (pins 2-5) and Paper End (status bit 5, pin 12);
// socket 2 on data bits 4-7 (pins 6-9) and Select (status bit 4, pin 13).
inline constexpr std::array<AdapterSocketWiring, 2> kAdapterWiring = {{
    {0x01, 0x02, 0x04, 0x08, 0x20},
    {0x10, 0x20, 0x40, 0x80, 0x10},
}};

}  // namespace ports
