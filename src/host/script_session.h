// What both hosts share for a run: the key script, the screenshots and the
// event log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "host/key_script.h"
#include "platform/error.h"
#include "platform/surface.h"

namespace host {

class ScriptSession {
 public:
  ScriptSession(const platform::Surface& surface, KeyScriptReader script, std::string shotsDir,
                std::string finalScreenshot, EventLog& log);

  // The next scripted key, taking the screenshots that come before it; nothing
  // when the script is used up or a requested stop cut the wait for it short.
  // A bad token met on the way throws KeyScriptError, the fatal stop.
  std::optional<std::uint8_t> nextKey();
  // Writes the --screenshot file once, if one was asked for.
  void writeFinalScreenshot();
  // The screenshots that could not be written, in order: they fail the run as
  // a fatal file error does, once the run is over.
  const std::vector<platform::Error>& failures() const { return failures_; }
  EventLog& log() { return log_; }

 private:
  const platform::Surface& surface_;
  KeyScriptReader script_;
  std::string shotsDir_;
  std::string finalScreenshot_;
  bool finalWritten_ = false;
  EventLog& log_;
  std::vector<platform::Error> failures_;

  bool writeShot(const std::string& path);
};

}  // namespace host
