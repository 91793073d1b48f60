#!/usr/bin/env bash
# CPU used by the program idling on its main menu in a window (on Xvfb): the
# process's user + system time over three periods of 10 s (or PERIODS of
# SECONDS) without a key, and their median as a share of one core.
# Usage: idle_cpu.sh PATH-TO-PROG93 [PERIODS SECONDS]
set -euo pipefail

prog=$(realpath "$1")
periods=${2:-3}
seconds=${3:-10}

if ! command -v Xvfb >/dev/null; then
  echo "Idle main menu, CPU: not measured, Xvfb is not installed (scripts/install-deps installs it)"
  exit 0
fi

name=idle_cpu
source "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb

mkdir -p "$tmp/work/data"
printf '%s\r\n' "$tmp/work/data" >"$tmp/work/setpath.ini"
cd "$tmp/work"
"$prog" --sim-dir "$tmp/sim" 2>"$tmp/prog.err" &
prog_pid=$!
wait_for_window >/dev/null || fail "no window appeared: $(cat "$tmp/prog.err")"
sleep 1  # start-up has settled

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$prog_pid/stat"; }
used=()
for _ in $(seq "$periods"); do
  before=$(cpu_ticks)
  sleep "$seconds"
  used+=($(($(cpu_ticks) - before)))
done
median=$(printf '%s\n' "${used[@]}" | sort -n | sed -n "$(((periods + 1) / 2))p")
ticks_per_second=$(getconf CLK_TCK)
share=$(awk -v t="$median" -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "Idle main menu in a window, CPU over ${seconds} s: ${share} % of a core" \
  "(median of ${periods}; clock ticks of 1/${ticks_per_second} s: ${used[*]}; $(nproc) cores)"
