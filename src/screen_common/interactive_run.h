// What the interactive screens share over one run of the program. The shell
// owns it and hands it to every screen it opens.
#pragma once

#include <optional>

#include "datafile/memory_image.h"
#include "programmer/chip_in_socket.h"
#include "programmer/chip_type.h"
#include "programmer/microwire.h"

struct InteractiveRun {
  explicit InteractiveRun(Microwire& screensAdapter, ScreenChip startChip = {})
      : adapter(screensAdapter), chip(startChip) {}

  // The adapter whose sockets the screens work on.
  Microwire& adapter;
  // The chip the screens work on. Set by start-up, the settings dialog and
  // reading a data file; every chip operation of the screens goes to it.
  ScreenChip chip{};
  // The type of the console's copy target in the other socket, kept from one
  // console session to the next; none until DEFINE names one.
  std::optional<ScreenChipType> secondaryType;
  // The words the viewer shows and programming from a file writes; a copy of
  // the whole chip leaves the bytes it copied here, in decimal.
  MemoryImage image{};
};
