// Opening and closing the graphics display that shows the surface.
#pragma once

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  // Opens the display for the surface. Returns false when graphics cannot be
  // opened; the host has then written its reason on standard error.
  virtual bool open() = 0;
  // Closes the display; the surface keeps its pixels. Safe to call twice.
  virtual void close() = 0;
};

}  // namespace platform
