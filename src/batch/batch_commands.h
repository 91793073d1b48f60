// The batch subcommands: read, write, verify, erase, blank, copy, probe, convert
// and list.
#pragma once

#include <optional>

#include "batch/batch_request.h"
#include "batch/image_files.h"
#include "programmer/microwire.h"

namespace batch {

class ReportStreams;

// Exit codes of the batch mode beyond those of the program.
constexpr int kCheckFailed = 4;  // verify or blank check failed, the chip never ready, reads differ
constexpr int kNoChip = 5;       // no chip answers the probe, or not the chip named
// Stopped by signal N: 128 + N.

// A request whose files have been read and checked.
struct PreparedBatch {
  BatchRequest request;
  ChipTarget target;    // the chip a chip command works on (copy: the source)
  ChipTarget toTarget;  // copy: the target chip
  ChipWords image;      // write, verify: the words the chip must hold
  // The probe names the chip of target (copy: of toTarget too), whose
  // chipType is nothing until then and whose mode is nothing where the
  // command line gives none.
  bool findTarget = false;
  bool findToTarget = false;
  std::optional<ByteImage> bytes;  // write, verify: a byte file for the chip found, in place of image
};

// Checks the arguments and reads the input file, before any port is opened,
// so that nothing reaches the chip when they are wrong. Throws BatchError
// (UsageError for a mistake in the arguments).
PreparedBatch prepareBatch(const BatchRequest& request);

// Runs the command on the adapter given (none for convert and list; the
// installed host's clock and speaker time the run and its waits) and returns
// the exit code; its summaries go out through streams. Finds the chips the
// command line leaves to the probe first. Throws BatchError when
// an output file cannot be written or a byte file does not fit the chip
// found, UsageError when the probe needs --chip or --org to name it.
int runBatch(const PreparedBatch& prepared, ReportStreams& streams, Microwire* adapter);

// The end of a batch run, after the command's work (code, its exit code)
// and the port's last access: a run whose port broke the chip's timing
// fails (exit 4 in place of success or of no chip), a stop signal that came
// after the work decides the exit code, the output file is written only when
// the run still succeeds, and then the summary or the failure is told. A
// signal after this point changes nothing. Returns the run's exit code.
int concludeBatch(const BatchRequest& request, int code, bool timingBroken, ReportStreams& streams);

}  // namespace batch
