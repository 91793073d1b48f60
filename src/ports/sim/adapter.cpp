#include "ports/sim/adapter.h"

#include <iostream>

#include "ports/adapter_wiring.h"

namespace sim {

Adapter::Socket::Socket(const std::string& path, const SocketConfig& config, std::uint32_t writeMicros, ChipTime time)
    : store(path, config.model->bytes),
      chip(*config.model, store.bytes(), writeMicros, config.stuckBusy, std::move(time)) {
  // A fixed seed: the same run shows the same faults.
  constexpr std::uint32_t kFlakySeed = 9346;
  if (config.flakyBit) chip.makeDataOutFlaky(kFlakySeed);
}

Adapter::Adapter(const AdapterConfig& config, platform::Clock& clock)
    : accessNanos_(config.accessNanos), lock_(std::make_unique<StateLock>(config.dir)) {
  for (std::size_t i = 0; i < sockets_.size(); ++i) {
    doHeldLow_[i] = config.sockets[i].doHeldLow;
    if (!config.sockets[i].model) continue;
    const std::string path = chipFilePath(config.dir, static_cast<int>(i + 1));
    const int socket = static_cast<int>(i + 1);
    ChipTime time{timeline_, clock, config.supply,
                  [this, socket](const std::string& limit) { reportViolation(socket, limit); }};
    sockets_[i] = std::make_unique<Socket>(path, config.sockets[i], config.writeMicros, std::move(time));
  }
}

namespace {

sim::ChipInputs socketInputs(std::uint8_t value, const ports::AdapterSocketWiring& lines) {
  return {(value & lines.cs) != 0, (value & lines.clk) != 0, (value & lines.di) != 0, (value & lines.org) != 0};
}

}  // namespace

void Adapter::writeData(std::uint8_t value) {
  timeline_.advance(accessNanos_);
  data_ = value;
  for (std::size_t i = 0; i < sockets_.size(); ++i)
    if (sockets_[i]) sockets_[i]->chip.applyInputs(socketInputs(value, ports::kAdapterWiring[i]));
}

void Adapter::powerUpWith(std::uint8_t value) {
  data_ = value;
  for (std::size_t i = 0; i < sockets_.size(); ++i)
    if (sockets_[i]) sockets_[i]->chip.powerUpWith(socketInputs(value, ports::kAdapterWiring[i]));
}

std::uint8_t Adapter::readStatus() {
  timeline_.advance(accessNanos_);
  return statusOf([](Chip93Cxx& chip) { return chip.sampleDataOut(); });
}

std::uint8_t Adapter::drivenStatus() {
  return statusOf([](Chip93Cxx& chip) { return chip.dataOut(); });
}

template <typename DataOut>
std::uint8_t Adapter::statusOf(DataOut dataOut) {
  std::uint8_t status = 0xFF;
  for (std::size_t i = 0; i < sockets_.size(); ++i) {
    // The chip still sees its clock and answers; the line shows none of it.
    const std::optional<bool> level = sockets_[i] ? dataOut(sockets_[i]->chip) : std::nullopt;
    if (doHeldLow_[i] || (level && !*level))
      status = static_cast<std::uint8_t>(status & ~ports::kAdapterWiring[i].doStatus);
  }
  return status;
}

void Adapter::reportViolation(int socket, const std::string& limit) {
  const std::string line = "simulated chip in socket " + std::to_string(socket) + ": " + limit;
  std::cerr << line << '\n';
  timingViolations_.push_back(line);
}

}  // namespace sim
