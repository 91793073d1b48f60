#!/usr/bin/env bash
# The program in a real X window (on Xvfb): keys typed into the window give
# the same surface as the same keys from a headless key script, an idle
# program uses no CPU, and a close request ends it with exit code 0. Without
# a display it says why in one line and ends with exit code 1.
# Usage: window_xvfb.sh PATH-TO-PROG93
set -euo pipefail

prog=$(realpath "$1")

name=window_xvfb
source "$(dirname "$0")/lib/xvfb.sh"

mkdir -p "$tmp/work/data"
printf '%s\r\n' "$tmp/work/data" >"$tmp/work/setpath.ini"
cd "$tmp/work"

# With no display at all the window cannot open: one line of reason, exit 1.
nodisplay_rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "$prog" --sim-dir "$tmp/sim-nodisplay" \
  2>"$tmp/nodisplay.err" || nodisplay_rc=$?
[ "$nodisplay_rc" -eq 1 ] || fail "without a display the program ended with $nodisplay_rc, not 1"
[ "$(wc -l <"$tmp/nodisplay.err")" -eq 1 ] && grep -q '^prog93: cannot open graphics: ' "$tmp/nodisplay.err" ||
  fail "without a display standard error is not one line of reason: $(cat "$tmp/nodisplay.err")"

start_xvfb

# The same keys through a headless script: the picture the window must show.
printf '<Down><Down><Enter>' >"$tmp/keys"
headless_rc=0
"$prog" --headless --keys "$tmp/keys" --screenshot "$tmp/headless.png" --sim-dir "$tmp/sim-headless" \
  2>"$tmp/headless.err" || headless_rc=$?
[ "$headless_rc" -eq 3 ] || fail "headless run ended with $headless_rc, not 3: $(cat "$tmp/headless.err")"

"$prog" --scale 1 --sim-dir "$tmp/sim-window" --log "$tmp/window.log" 2>"$tmp/window.err" &
prog_pid=$!
window=$(wait_for_window) ||
  fail "no window appeared: $(cat "$tmp/window.err")"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "640x480" ] || fail "window is $geometry at scale 1, not 640x480"

xdotool windowfocus --sync "$window"
xdotool key --delay 50 Down Down Return

# The keys take a moment to arrive; the picture must then match exactly.
differing=unknown
for _ in $(seq 40); do
  sleep 0.25
  import -window "$window" "$tmp/window-full.png"
  convert "$tmp/window-full.png" -crop 640x480+0+0 +repage -alpha off "$tmp/window.png"
  differing=$(compare -metric AE "$tmp/window.png" "$tmp/headless.png" null: 2>&1 || true)
  [ "$differing" = "0" ] && break
done
[ "$differing" = "0" ] || fail "window and headless surfaces differ in $differing pixels"

# Waiting for a key must block, not poll: the process's CPU time (user +
# system, in clock ticks) stays put while it waits.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$prog_pid/stat"; }
before=$(cpu_ticks)
sleep 2
after=$(cpu_ticks)
[ $((after - before)) -le 2 ] || fail "idle program used $((after - before)) clock ticks of CPU in 2 s"

# A close request (SDL turns SIGTERM into the same quit event as closing the
# window) ends the program at its key read with exit code 0.
kill -TERM "$prog_pid"
prog_rc=0
wait "$prog_pid" || prog_rc=$?
prog_pid=
[ "$prog_rc" -eq 0 ] || fail "closing the window ended the program with $prog_rc: $(cat "$tmp/window.err")"
[ "$(tail -n1 "$tmp/window.log")" = "exit 0" ] || fail "event log does not end with 'exit 0'"
echo "window_xvfb: ok"
