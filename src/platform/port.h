// The programmer's port: eight output lines written and read back as a data
// register, and input lines read as a status register.
//
// A back-end may hold writes back and send them in one transfer (a USB
// device pays a round trip per answer it gives). The accesses still take
// effect on the lines in the order they were made: held-back writes go out
// before any status read, at flush(), and when the back-end is destroyed.
// The platform flushes the port before every key read and every wait, so the
// lines never sit on held-back writes while the program waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ParallelPort {
 public:
  virtual ~ParallelPort() = default;
  // Sets the eight data lines to the bits of value.
  virtual void writeData(std::uint8_t value) = 0;
  // The levels last written to the data lines; never waits for the device.
  virtual std::uint8_t readData() = 0;
  // The status register now: sends what is held back and waits for the
  // answer. Bit 5 and bit 4 carry the two sockets' DO lines.
  virtual std::uint8_t readStatus() = 0;

  // Whether the port holds accesses back, so that sampling status reads and
  // collecting them once saves round trips. A port that does not answers
  // every status read at once; its caller may then read them one by one,
  // the same accesses without the cost of keeping samples.
  virtual bool holdsAccessesBack() const { return false; }
  // A status read whose value is needed only later: it takes its place in
  // the sequence of accesses now, and collectSamples delivers its value.
  virtual void sampleStatus() { samples_.push_back(readStatus()); }
  // Sends what is held back, then appends to out the values of the status
  // reads sampled since the last call, in the order they were sampled.
  virtual void collectSamples(std::vector<std::uint8_t>& out) {
    out.insert(out.end(), samples_.begin(), samples_.end());
    samples_.clear();
  }
  // Sends what is held back, so that the lines show every write made so far
  // (before a wait, and at the end of every instruction frame).
  virtual void flush() {}

  // The lines of socket block (1 or 2) that the port's wiring leaves out, by
  // name ("ORG"; all of "CS", "CLK", "DI", "DO", "ORG" for a socket that is
  // not wired at all). A line left out keeps whatever level the board gives
  // it; a socket left out reads as an empty socket.
  virtual std::vector<std::string> unwiredLines(std::uint8_t /*block*/) const { return {}; }

  // The chips' datasheet timing limits that the accesses so far have broken,
  // one line each in the order first seen ("simulated chip in socket 1: CLK
  // high for 300 ns, the chip needs 1000 ns at 1.8 V"). Only a port that
  // can watch its chips' timing (the simulated adapter) tells any; a
  // decorator passes on its inner port's.
  virtual std::vector<std::string> timingViolations() const { return {}; }

 private:
  std::vector<std::uint8_t> samples_;
};

}  // namespace platform
