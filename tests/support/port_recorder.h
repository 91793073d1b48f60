// A port decorator that keeps every access in order, to count accesses, to
// follow the lines edge by edge, and to replay the same sequence elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/port.h"

namespace testsupport {

struct PortAccess {
  enum class Kind : std::uint8_t { WriteData, ReadData, ReadStatus } kind;
  std::uint8_t value;  // written or read
  bool operator==(const PortAccess&) const = default;
};

class PortRecorder final : public platform::ParallelPort {
 public:
  explicit PortRecorder(platform::ParallelPort& inner) : inner_(inner) {}

  void writeData(std::uint8_t value) override {
    accesses_.push_back({PortAccess::Kind::WriteData, value});
    inner_.writeData(value);
  }
  std::uint8_t readData() override { return record(PortAccess::Kind::ReadData, inner_.readData()); }
  std::uint8_t readStatus() override { return record(PortAccess::Kind::ReadStatus, inner_.readStatus()); }
  bool holdsAccessesBack() const override { return inner_.holdsAccessesBack(); }
  // A sample takes its place in the order now; its value is filled in when collected.
  void sampleStatus() override {
    pendingSamples_.push_back(accesses_.size());
    accesses_.push_back({PortAccess::Kind::ReadStatus, 0});
    inner_.sampleStatus();
  }
  void collectSamples(std::vector<std::uint8_t>& out) override {
    const std::size_t first = out.size();
    inner_.collectSamples(out);
    for (std::size_t i = 0; i < pendingSamples_.size() && first + i < out.size(); ++i)
      accesses_[pendingSamples_[i]].value = out[first + i];
    pendingSamples_.clear();
  }
  void flush() override { inner_.flush(); }
  std::vector<std::string> unwiredLines(std::uint8_t block) const override { return inner_.unwiredLines(block); }

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  void clear() {
    accesses_.clear();
    pendingSamples_.clear();
  }

  // The values written to the data register, in order.
  std::vector<std::uint8_t> writes() const {
    std::vector<std::uint8_t> values;
    for (const PortAccess& access : accesses_)
      if (access.kind == PortAccess::Kind::WriteData) values.push_back(access.value);
    return values;
  }

  // Rising edges of the lines in mask over the recorded writes, starting from
  // the level given.
  int risingEdges(std::uint8_t mask, std::uint8_t startLevel = 0) const {
    int edges = 0;
    std::uint8_t level = startLevel & mask;
    for (std::uint8_t value : writes()) {
      if ((value & mask) && !level) ++edges;
      level = value & mask;
    }
    return edges;
  }

 private:
  std::uint8_t record(PortAccess::Kind kind, std::uint8_t value) {
    accesses_.push_back({kind, value});
    return value;
  }

  platform::ParallelPort& inner_;
  std::vector<PortAccess> accesses_;
  std::vector<std::size_t> pendingSamples_;  // where the samples not yet collected stand in accesses_
};

// Performs the same accesses on port, in order.
inline void replay(const std::vector<PortAccess>& accesses, platform::ParallelPort& port) {
  for (const PortAccess& access : accesses) {
    switch (access.kind) {
      case PortAccess::Kind::WriteData: port.writeData(access.value); break;
      case PortAccess::Kind::ReadData: port.readData(); break;
      case PortAccess::Kind::ReadStatus: port.readStatus(); break;
    }
  }
}

}  // namespace testsupport
