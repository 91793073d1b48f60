// Finding out, without changing anything, whether a chip sits in a socket
// and how many address bits it takes: every 93Cxx drives a dummy 0 on DO
// right after the last address bit of a READ, and DO reads high (pull-up)
// until then; an empty socket never drives it. Parts of the geometry table
// that take the same address bits at an organisation are told apart by their
// contents: a smaller one ignores the top address bits, so read as the
// larger it repeats with its own size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/image_files.h"
#include "programmer/chip_in_socket.h"
#include "programmer/microwire.h"

namespace batch {

// The check before a command on a chip that the command line names: nothing
// when the chip's socket answers with the address width of the chip's type
// and organisation and its contents do not prove it larger, else a one-line
// reason naming what answered.
struct ChipMismatch {
  std::string reason;
  bool noAnswer = false;  // nothing answered in the socket
};
std::optional<ChipMismatch> chipMismatch(Microwire& bus, const ChipInSocket& chip);

struct SocketProbe {
  bool known = false;         // a chip answered as a 93Cxx of the geometry table does
  std::string line;           // "socket 1: 93C46 (7 address bits at 8-bit words, 6 at 16-bit words)"
  std::optional<int> bits8;   // address bits the chip answered with at 8-bit words; none: no answer
  std::optional<int> bits16;  // and at 16-bit words
  // The parts it may be, smallest first of each organisation: no mode for a
  // chip whose ORG line chooses (it answered with other widths at each), else
  // the one organisation of a part that has no ORG pin.
  std::vector<ChipTarget> parts;
  std::vector<std::string> candidates;  // the same as the line names them: "93C46", "93C56 with 8-bit words only", ...
  // When the contents were compared: whether they ruled out the smaller
  // part (the halves of a 93C66 differ, which a 93C56's never do).
  std::optional<bool> halvesDiffer;
  // The chip answered, but no two reads of its words in a row agreed: the
  // probe names no part (a bad contact must not make a chip look larger).
  bool unreliable = false;
};

// Probes the socket at both organisations and names the chip, reading the
// whole chip where its contents tell parts apart. Sends no programming
// instruction.
SocketProbe probeSocket(Microwire& bus, std::uint8_t socket);

// How the command line names the chip of one socket, and the organisation
// it gives.
struct ChipOptions {
  const char* chip = "--chip";
  const char* org = "--org";
  std::optional<Organisation> mode;         // the organisation given, if any
  std::optional<Organisation> defaultMode;  // that of a chip with an ORG pin when none is given; nothing: one must be
};

// The chip a command finds in a socket, or why it finds none.
struct FoundChip {
  std::optional<ChipTarget> target;
  std::string refusal;  // one line, when no target
  bool argumentsMissing =
      false;              // the refusal asks for the chip or its organisation (exit 2); else no such chip (exit 5)
  bool noAnswer = false;  // nothing answered in the socket
};

// A chip with an ORG pin is found at the organisation given; a part that
// has none implies its own and refuses another. Two parts the probe cannot
// tell apart are refused, naming both.
FoundChip findChip(Microwire& bus, std::uint8_t socket, const ChipOptions& options);

}  // namespace batch
