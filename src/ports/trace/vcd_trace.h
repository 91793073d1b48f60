// A port decorator that writes every access as a Value Change Dump: one time
// step of 1 us per access, the ten socket lines as one-bit wires (DO as the
// status register was read), changes only.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/port.h"

namespace ports {

class VcdTrace final : public platform::ParallelPort {
 public:
  // Creates the file at path; throws PortOpenError when it cannot.
  VcdTrace(platform::ParallelPort& inner, const std::string& path);
  ~VcdTrace() override;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  void writeData(std::uint8_t value) override;
  std::uint8_t readData() override;
  std::uint8_t readStatus() override;
  void flush() override;
  bool holdsAccessesBack() const override { return inner_.holdsAccessesBack(); }
  std::vector<std::string> unwiredLines(std::uint8_t block) const override { return inner_.unwiredLines(block); }

 private:
  static constexpr std::size_t kWires = 10;  // cs1 clk1 di1 org1 do1 cs2 clk2 di2 org2 do2

  void nextStep();
  void show(std::size_t wire, bool level);

  platform::ParallelPort& inner_;
  std::FILE* file_;
  std::uint64_t time_ = 0;
  bool stamped_ = false;                  // the current step's time is written
  std::array<char, kWires> levels_;       // '0', '1' or 'x' (not yet seen)
};

}  // namespace ports
