// The program's services for a benchmark: the simulated adapter with one chip
// in socket 1 (its contents in a scratch directory) and the headless host, so
// the fixed waits of the program are logged rather than slept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/event_log.h"
#include "host/headless/headless_host.h"
#include "host/script_session.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "sim/adapter.h"

namespace bench {

class SimRig {
 public:
  SimRig(std::uint8_t chipType, std::uint32_t writeMicros)
      : dir_(scratchDir()),
        session_(platform::screen(), {}, dir_, "", log_),
        headless_(session_),
        adapter_(config(chipType, writeMicros), clock_) {
    useProgramPort(adapter_);
  }
  ~SimRig() {
    platform::installHost({});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  sim::Adapter& adapter() { return adapter_; }
  // The program's port calls go to port from now on (a recorder around the
  // adapter, say).
  void useProgramPort(platform::ParallelPort& port) {
    platform::installHost({&headless_, &headless_, &headless_, &clock_, &port});
  }
  const std::string& dir() const { return dir_; }

 private:
  static std::string scratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prog93-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }
  sim::AdapterConfig config(std::uint8_t chipType, std::uint32_t writeMicros) const {
    sim::AdapterConfig config;
    config.sockets[0].chipType = chipType;
    config.writeMicros = writeMicros;
    config.dir = dir_;
    return config;
  }

  std::string dir_;
  host::EventLog log_;  // never opened: the waits are not written anywhere
  host::ScriptSession session_;
  host::HeadlessHost headless_;
  platform::SteadyClock clock_;
  sim::Adapter adapter_;
};

}  // namespace bench
