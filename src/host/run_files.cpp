#include "host/run_files.h"

#include "batch/batch_request.h"
#include "platform/files.h"
#include "platform/quoted_text.h"
#include "ports/port_backend.h"

namespace host {

namespace {

bool usesPort(const ParsedCommandLine& parsed) {
  return parsed.batch.command == batch::Command::None || batch::usesChip(parsed.batch.command);
}

bool inputOfBatch(batch::Command command) {
  return command == batch::Command::Write || command == batch::Command::Verify || command == batch::Command::Convert;
}

}  // namespace

std::vector<RunFile> filesOfRun(const ParsedCommandLine& parsed) {
  const HostOptions& options = parsed.options;
  const batch::BatchRequest& request = parsed.batch;
  std::vector<RunFile> files;
  // Standard input and output are no files of a name.
  const auto add = [&files](const std::string& role, const std::string& path) {
    if (!path.empty() && path != batch::kStandardStream)
      files.push_back({role + " " + platform::quotedText(path), path});
  };
  add("--keys", options.keysFile);
  add("--log", options.logFile);
  add("--screenshot", options.screenshotFile);
  add("--trace", options.portSettings.traceFile);
  if (request.command == batch::Command::Convert) {
    add("the input file", request.file);
    add("the output file", request.outFile);
  } else if (request.command != batch::Command::None) {
    add(inputOfBatch(request.command) ? "the input file" : "the output file", request.file);
  }
  // Files the command line does not name, only implies.
  if (usesPort(parsed))
    for (const ports::BackendFile& file : ports::backendFilesOf(options.portSettings))
      files.push_back({file.role + " (" + platform::quotedText(file.path) + ")", file.path});
  return files;
}

std::optional<std::string> sameFileClash(const std::vector<RunFile>& files) {
  std::vector<std::optional<platform::FileIdentity>> identities;
  for (const RunFile& file : files) identities.push_back(platform::fileIdentity(file.path));
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j)
      if (identities[i] && identities[i] == identities[j])
        return files[i].role + " and " + files[j].role + " are the same file";
  return std::nullopt;
}

}  // namespace host
