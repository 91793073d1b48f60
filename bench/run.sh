#!/usr/bin/env bash
# Every benchmark figure of prog93: the benchmark program (on an Xvfb display
# for the window host's figures) and the idle CPU of the built program in a
# window. Without Xvfb the window figures say that they were not measured.
# With --once, each benchmark runs once and briefly and the idle CPU is taken
# over one short period: a check that every one runs to its end, which fails
# when one crashes or reports an error.
# Usage: run.sh BUILD-DIR [--once] [benchmark options...]
set -euo pipefail

build=$(realpath "$1")
shift
here=$(dirname "$0")

once=
defaults=()     # before the options given, which win
idle_periods=()
if [ "${1:-}" = --once ]; then
  shift
  once=yes
  defaults=(--benchmark_repetitions=1 --benchmark_min_time=0.000001)
  idle_periods=(1 1)
fi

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
every_benchmark() {
  local window_benchmarks='PresentFrame|StartUpToFirstFrame|ProcessStartAndExit'
  if [ $# -gt 0 ]; then
    on_display "${defaults[@]}" "$@"
  else
    on_display "${defaults[@]}" --benchmark_filter="$window_benchmarks"
    "$build/bench/prog93_bench" "${defaults[@]}" --benchmark_filter="-($window_benchmarks)"
  fi
  "$build/bench/prog93_usb_bench" "${defaults[@]}" "$@"
  bash "$here/idle_cpu.sh" "$build/prog93" "${idle_periods[@]}"
}

if [ -z "$once" ]; then
  echo "prog93 benchmarks: medians of repeated runs on $(nproc) cores"
  every_benchmark "$@"
  exit 0
fi

echo "prog93 benchmarks, each once: a check that every one runs to its end, not figures"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
every_benchmark "$@" 2>&1 | tee "$output"
if grep -q 'ERROR OCCURRED' "$output"; then
  echo "run.sh: a benchmark reported an error (above)" >&2
  exit 1
fi
echo "run.sh: every benchmark ran to its end"
