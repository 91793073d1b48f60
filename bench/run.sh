#!/usr/bin/env bash
# Every benchmark figure of prog93: the benchmark program (on an Xvfb display
# for the window host's figures) and the idle CPU of the built program in a
# window. Without Xvfb the window figures say that they were not measured.
# Usage: run.sh BUILD-DIR [benchmark options...]
set -euo pipefail

build=$(realpath "$1")
shift
here=$(dirname "$0")

echo "prog93 benchmarks: medians of repeated runs on $(nproc) cores"

# The benchmark program on an Xvfb display (when Xvfb is installed).
on_display() {
  (
    if command -v Xvfb >/dev/null; then
      name=bench
      xvfb_screen=1920x1440x24  # room for the window at scale 3
      source "$here/../tests/e2e/lib/xvfb.sh"
      start_xvfb
      unset WAYLAND_DISPLAY
    else
      echo "Xvfb is not installed (scripts/install-deps installs it): the window figures are not measured"
      unset DISPLAY
    fi
    "$build/bench/prog93_bench" "$@"
  )
}

# The window host's figures first and alone on the display, so that it is up
# only for the few seconds they take (on a shared machine a display that
# stays up for minutes is likelier to be disturbed); the rest needs none.
window_benchmarks='PresentFrame|StartUpToFirstFrame|ProcessStartAndExit'
if [ $# -gt 0 ]; then
  on_display "$@"
else
  on_display --benchmark_filter="$window_benchmarks"
  "$build/bench/prog93_bench" --benchmark_filter="-($window_benchmarks)"
fi
"$build/bench/prog93_usb_bench" "$@"
bash "$here/idle_cpu.sh" "$build/prog93"
