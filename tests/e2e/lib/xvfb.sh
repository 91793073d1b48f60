# Shared by the scripts that run the program in a real X window on Xvfb.
# Source it after setting `name`; it gives fail, a temporary directory $tmp
# removed on exit, start_xvfb (exports DISPLAY) and wait_for_window.

fail() {
  echo "${name}: $*" >&2
  exit 1
}

for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

tmp=$(mktemp -d)
xvfb_pid=
prog_pid=
cleanup() {
  if [ -n "$prog_pid" ]; then kill "$prog_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor.
# The screen is 1280x1024 unless xvfb_screen names another (WxHxDEPTH).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.1
  done
  [ -s "$tmp/display" ] || fail "Xvfb did not report its display"
  export DISPLAY=":$(head -n1 "$tmp/display")"
  unset SDL_VIDEODRIVER
}

# Prints the id of the program's window once it is visible.
wait_for_window() {
  timeout 60 xdotool search --sync --onlyvisible --name '^prog93$' | head -n1
}

# Waits until the event log $1 holds the line $2.
wait_for_log_line() {
  for _ in $(seq 200); do
    grep -qx -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "the event log never showed '$2'"
}

# The last level of each chip-select wire in the VCD trace $1, as "cs1 cs2".
final_chip_selects() {
  awk '$1 == "$var" { code[$4] = $5 }
       /^[01x]./ { wire = code[substr($0, 2)]; if (wire != "") level[wire] = substr($0, 1, 1) }
       END { print level["cs1"], level["cs2"] }' "$1"
}
