// The program's services in this process for chip tests: the headless host
// (waits logged, not slept) and the simulated adapter of the host options,
// every port access recorded. Keys come from the key script given,
// screenshots go to the area's shots/.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/event_log.h"
#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/script_session.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "ports/port_backend.h"
#include "programmer/chip_in_socket.h"
#include "programmer/microwire.h"
#include "support/port_recorder.h"
#include "support/program_run.h"

namespace testsupport {

// Port settings of the simulated adapter; an empty dir keeps the chips in the
// session's own work area.
inline ports::PortSettings simOptions(const std::string& chips = "93C46,93C66", const std::string& dir = "") {
  ports::PortSettings options;
  options.sim.dir = dir;
  options.sim.chips = chips;
  return options;
}

class SimSession {
 public:
  explicit SimSession(ports::PortSettings options = simOptions(), std::string_view keys = {})
      : logPath_(area_.path("events.log")),
        opened_(log_.open(logPath_)),
        session_(platform::screen(), host::KeyScriptReader(keys), area_.shotsDir(), "", log_),
        headless_(session_),
        backend_(withSimDir(std::move(options)), clock_),
        recorder_(backend_.port()),
        adapter_(recorder_, clock_),
        previous_(platform::installedHost()) {
    platform::installHost({&headless_, &headless_, &headless_, &clock_, &recorder_});
  }
  ~SimSession() { platform::installHost(previous_); }

  PortRecorder& port() { return recorder_; }
  Microwire& adapter() { return adapter_; }
  bool logOpened() const { return opened_; }
  // Its chips are in area().simDir() when the options named no directory.
  const WorkArea& area() const { return area_; }

  // The event log so far, one entry per line.
  std::vector<std::string> events() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  ports::PortSettings withSimDir(ports::PortSettings options) const {
    if (options.sim.dir.empty()) options.sim.dir = area_.simDir();
    return options;
  }

  WorkArea area_;
  std::string logPath_;
  host::EventLog log_;
  bool opened_;
  host::ScriptSession session_;
  host::HeadlessHost headless_;
  platform::SteadyClock clock_;
  ports::PortBackend backend_;
  PortRecorder recorder_;
  Microwire adapter_;
  platform::Host previous_;
};

}  // namespace testsupport
