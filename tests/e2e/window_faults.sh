#!/usr/bin/env bash
# Files that go away while the program runs, and stop signals while it waits:
# each ends the program cleanly, with the screen closed, both chip selects
# low in the trace and nothing half-written left behind.
# Usage: window_faults.sh PATH-TO-PROG93
set -euo pipefail

prog=$(realpath "$1")
name=window_faults
source "$(dirname "$0")/lib/xvfb.sh"
start_xvfb

# Starts the program in a window in a fresh working directory $tmp/$1 with
# the key script $2 (whose last item is <shot ready>) and waits until it waits
# for a live key after it.
start_in_window() {
  local case=$1 keys=$2
  mkdir -p "$tmp/$case/data"
  printf '%s\r\n' "$tmp/$case/data" >"$tmp/$case/setpath.ini"
  printf '%s' "$keys" >"$tmp/$case/keys"
  (cd "$tmp/$case" && exec "$prog" --scale 1 --sim-dir "$tmp/$case/sim" --keys "$tmp/$case/keys" \
    --shots "$tmp/$case" --log "$tmp/$case/events.log" --trace "$tmp/$case/trace.vcd" 2>"$tmp/$case/err") &
  prog_pid=$!
  window=$(wait_for_window) || fail "$case: no window appeared: $(cat "$tmp/$case/err")"
  wait_for_log_line "$tmp/$case/events.log" "shot ready"
}

# Presses Enter in the window and expects the program to end with code $2.
press_enter_and_expect() {
  local case=$1 expected=$2 rc=0
  xdotool windowfocus --sync "$window"
  xdotool key Return
  wait "$prog_pid" || rc=$?
  prog_pid=
  [ "$rc" -eq "$expected" ] || fail "$case: ended with $rc, not $expected: $(cat "$tmp/$case/err")"
  [ "$(final_chip_selects "$tmp/$case/trace.vcd")" = "0 0" ] || fail "$case: chip selects not low at the end"
  [ "$(tail -n1 "$tmp/$case/events.log")" = "exit $expected" ] || fail "$case: event log does not end in exit"
}

# setpath.ini removed, then the save asks for the working directory: the
# fatal stop, one line on standard error.
start_in_window removed '<Down><Down><Enter>X<shot ready>'
rm "$tmp/removed/setpath.ini"
press_enter_and_expect removed 2
[ "$(wc -l <"$tmp/removed/err")" -eq 1 ] && grep -q '^prog93: .*setpath.ini' "$tmp/removed/err" ||
  fail "removed: standard error is not one line naming setpath.ini: $(cat "$tmp/removed/err")"
[ -z "$(ls -A "$tmp/removed/data")" ] || fail "removed: something was written: $(ls -A "$tmp/removed/data")"

# setpath.ini made unreadable (a directory in its place; permissions would
# not stop root).
start_in_window unreadable '<Down><Down><Enter>X<shot ready>'
rm "$tmp/unreadable/setpath.ini"
mkdir "$tmp/unreadable/setpath.ini"
press_enter_and_expect unreadable 2
grep -q '^prog93: .*setpath.ini' "$tmp/unreadable/err" || fail "unreadable: no report: $(cat "$tmp/unreadable/err")"

# A data file removed between listing and opening: the fatal stop, nothing written.
mkdir -p "$tmp/vanished/data"
printf '0001\r\n0001\r\n00FF' >"$tmp/vanished/data/gone.tvk"
start_in_window vanished '<Down><Enter><shot ready>'
rm "$tmp/vanished/data/gone.tvk"
press_enter_and_expect vanished 2
[ "$(wc -l <"$tmp/vanished/err")" -eq 1 ] && grep -q '^prog93: .*gone.tvk' "$tmp/vanished/err" ||
  fail "vanished: standard error is not one line naming the file: $(cat "$tmp/vanished/err")"

# SIGTERM, SIGINT or SIGHUP while the program waits for a key ends it as
# closing the window does: exit 0, the chips deselected, "exit 0" last in the
# event log, no temporary file left.
for signal in TERM INT HUP; do
  start_in_window "idle-$signal" '<shot ready>'
  kill -"$signal" "$prog_pid"
  rc=0
  wait "$prog_pid" || rc=$?
  prog_pid=
  [ "$rc" -eq 0 ] || fail "idle: SIG$signal ended the program with $rc"
  [ "$(final_chip_selects "$tmp/idle-$signal/trace.vcd")" = "0 0" ] || fail "idle: SIG$signal: chip selects not low at the end"
  [ "$(tail -n1 "$tmp/idle-$signal/events.log")" = "exit 0" ] || fail "idle: SIG$signal: event log does not end in exit 0"
  [ -z "$(find "$tmp/idle-$signal" -name '*.tmp')" ] || fail "idle: SIG$signal: a temporary file was left"
done

echo "window_faults: ok"
