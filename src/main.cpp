// prog93: reads the host options, picks the host and the port back-end, runs
// the program and closes everything on every way out.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/batch_report.h"
#include "batch/interruption.h"
#include "batch/quiet_speaker.h"
#include "host/event_log.h"
#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/run_files.h"
#include "host/screen_language.h"
#include "host/script_session.h"
#include "host/standard_streams.h"
#include "host/window/window_host.h"
#include "platform/error.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "platform/quoted_text.h"
#include "platform/stop_signals.h"
#include "ports/port_backend.h"
#include "programmer/microwire.h"
#include "shell/shell.h"

namespace {

// A failure of the host itself: reported in one line, exit code 2.
int usageFailure(const std::string& reason) {
  std::cerr << platform::visibleText("prog93: " + reason) << '\n';
  return platform::exit_code::kFatal;
}

// A bad key script is a bad value of --keys: its reason and where help is.
int keyScriptFailure(const std::string& reason) {
  std::cerr << host::usageErrorLine("", reason) << '\n';
  return platform::exit_code::kFatal;
}

// A batch failure's line: it names its subcommand, and a mistake in the
// arguments also points at the subcommand's help.
std::string batchFailureLine(batch::Command command, const batch::BatchError& error) {
  const std::string name = batch::commandName(command);
  if (dynamic_cast<const batch::UsageError*>(&error)) return host::usageErrorLine(name, error.what());
  return platform::visibleText("prog93: " + name + ": " + error.what());
}

// A batch failure before the command's work began: its line on standard
// error and, with --json, its JSON object where the summary would go.
int batchFailure(const batch::BatchRequest& request, const batch::BatchError& error) {
  std::cerr << batchFailureLine(request.command, error) << '\n';
  if (request.json)
    std::fprintf(batch::summaryStreamOf(request), "%s\n",
                 batch::errorJsonLine(batch::commandName(request.command), error.what(), error.exitCode()).c_str());
  return error.exitCode();
}

// A batch run whose port accesses broke the chips' datasheet timing cannot be
// trusted even when its data came out right (a real chip may not have been
// as lucky): one line after the limits the port told. Returns whether they
// were broken.
bool timingBroken(const std::string& name, const platform::ParallelPort& port) {
  const std::vector<std::string> broken = port.timingViolations();
  if (broken.empty()) return false;
  std::cerr << "prog93: " << name << ": the port's accesses broke the chip's datasheet timing (" << broken.size()
            << (broken.size() == 1 ? " limit" : " limits") << ", told above), so the result cannot be trusted\n";
  return true;
}

// A batch subcommand: its files are checked before the port is opened, then
// it runs on the port with no display and no keyboard. Every frame ends with
// the chips deselected, and no failure comes in the middle of one but that of
// a port that stopped answering, so the port is left as it is. From the port's
// opening on, SIGINT, SIGTERM and SIGHUP stop the command between two words;
// it returns 128 + the signal's number, and the port and its trace close. A
// signal before then ends the run before the port is opened.
int runBatchMode(const host::ParsedCommandLine& parsed) {
  // From the start, so that the first signal decides the exit code even when
  // it comes before the port is open (and one the shell set to be ignored
  // is not lost).
  platform::catchStopSignals();
  batch::BatchRequest request = parsed.batch;
  request.portWiredByHand = ports::portWiredByHand(parsed.options.portSettings);
  batch::PreparedBatch prepared;
  try {
    prepared = batch::prepareBatch(request);
  } catch (const batch::BatchError& error) {
    return batchFailure(request, error);
  } catch (const batch::StoppedBeforeStart&) {
  }
  if (batch::stopRequested()) {
    std::cerr << "prog93: " << batch::commandName(request.command)
              << ": interrupted before it began; nothing was changed\n";
    return batch::interruptedExitCode();
  }

  platform::SteadyClock clock;
  std::unique_ptr<ports::PortBackend> portBackend;
  if (batch::usesChip(request.command)) {
    try {
      portBackend = std::make_unique<ports::PortBackend>(parsed.options.portSettings, clock);
    } catch (const ports::PortOpenError& error) {
      return batchFailure(request, batch::BatchError(error.what()));
    }
  }
  batch::QuietSpeaker speaker;
  platform::installHost({nullptr, nullptr, &speaker, &clock, portBackend ? &portBackend->port() : nullptr});
  std::optional<Microwire> adapter;
  if (portBackend) adapter.emplace(portBackend->port(), clock);

  const std::string name = batch::commandName(request.command);
  const auto failureLine = [&name](const platform::Error& failure) {
    return "prog93: " + name + ": " + failure.what();
  };
  int code = platform::exit_code::kOk;
  batch::ReportStreams reportStreams;
  try {
    code = batch::runBatch(prepared, reportStreams, adapter ? &*adapter : nullptr);
    // What the port still holds back (the last deselect) goes out while a failure can be reported.
    if (portBackend) portBackend->port().flush();
  } catch (const batch::BatchError& error) {
    reportStreams.holdFailure(batchFailureLine(request.command, error), error.what(), error.exitCode());
    code = error.exitCode();
  } catch (const platform::Error& portFailure) {
    reportStreams.holdFailure(failureLine(portFailure), portFailure.what(), portFailure.exitCode());
    code = portFailure.exitCode();
  }
  const bool untrusted = portBackend && timingBroken(name, portBackend->port());
  // The trace is put in place before the command's output, which is written
  // only when nothing has failed.
  if (const std::optional<platform::Error> traceFailure = portBackend ? portBackend->finishTrace() : std::nullopt) {
    if (code == platform::exit_code::kOk) {
      reportStreams.holdFailure(failureLine(*traceFailure), traceFailure->what(), traceFailure->exitCode());
    } else {
      std::cerr << platform::visibleText(failureLine(*traceFailure)) << '\n';
    }
  }
  code = batch::concludeBatch(request, code, untrusted, reportStreams);
  if (const std::optional<platform::Error>& summaryFailure = reportStreams.writeFailure()) {
    std::cerr << failureLine(*summaryFailure) << '\n';
    if (code == platform::exit_code::kOk) code = summaryFailure->exitCode();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  host::openClosedStandardDescriptors();
  host::ignoreWriteSignals();
  const host::ParsedCommandLine parsed = host::parseCommandLine(argc, argv);
  if (parsed.action == host::ParsedCommandLine::Action::Exit) return parsed.exitCode;
  if (const std::optional<std::string> clash = host::sameFileClash(host::filesOfRun(parsed)))
    return parsed.batch.command == batch::Command::None ? usageFailure(*clash)
                                                        : batchFailure(parsed.batch, batch::BatchError(*clash));
  if (parsed.batch.command != batch::Command::None) return runBatchMode(parsed);
  const host::HostOptions& options = parsed.options;
  try {
    host::useScreenLanguage(options.language);
  } catch (const platform::Error& error) {
    return usageFailure(error.what());
  }
  platform::catchStopSignals();

  host::KeyScriptReader script;
  try {
    script = host::openKeyScript(options.keysFile);
  } catch (const host::KeyScriptError& error) {
    return keyScriptFailure(error.what());
  }

  host::EventLog log;
  if (!options.logFile.empty() && !log.open(options.logFile)) {
    // A stop while a FIFO waited for its reader ends the program as at a key wait.
    if (platform::stopRequested()) return platform::exit_code::kOk;
    return usageFailure("cannot create event log " + platform::quotedText(options.logFile));
  }

  platform::SteadyClock clock;
  ports::DeferredPort port(options.portSettings, clock);

  host::ScriptSession session(platform::screen(), std::move(script), options.shotsDir, options.screenshotFile, log);
  std::unique_ptr<host::HeadlessHost> headless;
  std::unique_ptr<host::WindowHost> window;
  platform::Host services{nullptr, nullptr, nullptr, &clock, &port};
  if (options.headless) {
    headless = std::make_unique<host::HeadlessHost>(session);
    services.display = headless.get();
    services.keyboard = headless.get();
    services.speaker = headless.get();
  } else {
    window = std::make_unique<host::WindowHost>(platform::screen(), session, options.scale);
    services.display = window.get();
    services.keyboard = window.get();
    services.speaker = window.get();
  }
  platform::installHost(services);

  int exitCode = platform::exit_code::kOk;
  std::string fatalReport;  // the fatal stop's line, written after the screen is closed
  try {
    Microwire adapter(port, clock);
    runProgram(adapter);
  } catch (const platform::ProgramExit& ending) {
    exitCode = ending.code;
  } catch (const platform::Error& fatal) {
    exitCode = fatal.exitCode();
    fatalReport = fatal.what();
  }
  if (platform::graphicsWereOpened()) {
    try {
      releaseBothSockets(port);
    } catch (const platform::Error& portFailure) {
      if (fatalReport.empty()) {
        exitCode = portFailure.exitCode();
        fatalReport = portFailure.what();
      }
    }
    session.writeFinalScreenshot();
    platform::closeGraphics();
  }
  // A screenshot, trace or log that could not be written fails the run as a
  // fatal file error does, unless it failed already; the log's last line
  // tells the code of what came before it.
  std::vector<platform::Error> outputFailures;
  const auto failOutput = [&](const std::optional<platform::Error>& failure) {
    if (!failure) return;
    outputFailures.push_back(*failure);
    if (exitCode == platform::exit_code::kOk || exitCode == platform::exit_code::kKeysRanOut)
      exitCode = failure->exitCode();
  };
  for (const platform::Error& shotFailure : session.failures()) failOutput(shotFailure);
  failOutput(port.finishTrace());
  log.write("exit " + std::to_string(exitCode));
  failOutput(log.failure());
  if (!fatalReport.empty()) std::cerr << platform::visibleText("prog93: " + fatalReport) << '\n';
  for (const platform::Error& failure : outputFailures)
    std::cerr << platform::visibleText(std::string("prog93: ") + failure.what()) << '\n';
  return exitCode;
}
