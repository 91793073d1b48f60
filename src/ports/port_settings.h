// What the port back-ends are set up with: which back-end and its wiring, the
// simulated adapter's chips and timing, and the trace of the port accesses.
// The host fills it from the command line; the back-ends read nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ports {

// The simulated adapter: where its chips keep their contents, which chips
// sit in the sockets, and how they behave.
struct SimSettings {
  std::string dir;                    // empty: $XDG_STATE_HOME/prog93, else ~/.local/state/prog93
  std::string chips = "93C46,93C66";  // each part as the simulator names it, or "none"
  std::uint32_t writeMicros = 3000;
  std::vector<std::string> faults;   // "S:stuck-busy"
  std::uint32_t accessNanos = 1000;  // one port access on the simulated adapter's timeline
  std::string vcc = "5";             // the simulated chips' supply, as the datasheet table names it
  std::vector<int> fresh;            // sockets whose simulated chip starts erased, whatever its file held
};

struct PortSettings {
  std::string port =
      "sim";         // a --port value of the port back-end table: "sim", "ppdev:/dev/parportN", "ch341a[:N]", ...
  std::string pins;  // NAME=PIN,...: the wiring of a USB or GPIO programmer
  std::uint32_t clockKhz = 0;  // the CLK rate of a back-end with its own clock; 0 its default
  std::string vcc = "1.8";     // the chips' lowest supply, a row of chipSupplies(): the limits the lines keep
  SimSettings sim;
  std::string traceFile;  // every port access as a VCD waveform; empty: none
};

}  // namespace ports
