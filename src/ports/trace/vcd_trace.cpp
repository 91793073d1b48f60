#include "ports/trace/vcd_trace.h"

#include <cerrno>
#include <cstring>

#include "ports/adapter_wiring.h"
#include "ports/port_open_error.h"

namespace ports {

namespace {

constexpr const char* kWireNames[] = {"cs1", "clk1", "di1", "org1", "do1", "cs2", "clk2", "di2", "org2", "do2"};
constexpr std::size_t kWiresPerSocket = 5;
constexpr std::size_t kDoWire = 4;  // within a socket's wires

char wireCode(std::size_t wire) { return static_cast<char>('!' + wire); }

}  // namespace

VcdTrace::VcdTrace(platform::ParallelPort& inner, const std::string& path)
    : inner_(inner), file_(std::fopen(path.c_str(), "w")) {
  if (!file_) throw PortOpenError("cannot create trace file " + path + ": " + std::strerror(errno));
  levels_.fill('x');
  std::fputs("$version prog93 port trace $end\n$timescale 1us $end\n$scope module adapter $end\n", file_);
  for (std::size_t wire = 0; wire < kWires; ++wire)
    std::fprintf(file_, "$var wire 1 %c %s $end\n", wireCode(wire), kWireNames[wire]);
  std::fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", file_);
  for (std::size_t wire = 0; wire < kWires; ++wire) std::fprintf(file_, "x%c\n", wireCode(wire));
  std::fputs("$end\n", file_);
}

VcdTrace::~VcdTrace() {
  // A closing time stamp, so the last levels show for one step.
  std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time_ + 1));
  std::fclose(file_);
}

void VcdTrace::nextStep() {
  ++time_;
  stamped_ = false;
}

void VcdTrace::show(std::size_t wire, bool level) {
  const char text = level ? '1' : '0';
  if (levels_[wire] == text) return;
  levels_[wire] = text;
  if (!stamped_) std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time_));
  stamped_ = true;
  std::fprintf(file_, "%c%c\n", text, wireCode(wire));
}

void VcdTrace::writeData(std::uint8_t value) {
  nextStep();
  for (std::size_t socket = 0; socket < 2; ++socket) {
    const AdapterSocketWiring& lines = kAdapterWiring[socket];
    const std::size_t first = socket * kWiresPerSocket;
    show(first + 0, value & lines.cs);
    show(first + 1, value & lines.clk);
    show(first + 2, value & lines.di);
    show(first + 3, value & lines.org);
  }
  inner_.writeData(value);
}

std::uint8_t VcdTrace::readData() {
  nextStep();
  return inner_.readData();
}

std::uint8_t VcdTrace::readStatus() {
  nextStep();
  const std::uint8_t status = inner_.readStatus();
  for (std::size_t socket = 0; socket < 2; ++socket)
    show(socket * kWiresPerSocket + kDoWire, status & kAdapterWiring[socket].doStatus);
  return status;
}

void VcdTrace::flush() { inner_.flush(); }

}  // namespace ports
