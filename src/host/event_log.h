// The event log of --log: one line per platform event, flushed as written.
#pragma once

#include <cstdio>
#include <string>

namespace host {

class EventLog {
 public:
  EventLog() = default;
  // Opens the log file; false when it cannot be created.
  bool open(const std::string& path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Writes one line (no line end in text); does nothing when not open.
  void write(const std::string& text);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace host
