#!/usr/bin/env bash
# Every include of the program's own headers under src/ goes down the layers
# or stays in its own folder, bottom up:
#   platform, ports, programmer, datafile, screen_common (what the screens
#   share), the screens side by side (settings, image, console, convert),
#   batch, host, shell, main.
# Both forms count: #include "..." and #include <...> of a file under src/,
# which is on the public include path; <...> of anything else is a system or
# library header. An include of a higher layer, or of a sibling screen, fails
# with the file and line; so does a cycle between folders, which such
# includes would be. The batch mode takes nothing from the screens. Only the
# host and main include ports/, and within ports/ no back-end's folder
# includes another's: back-ends share only the folders named in shared_ports.
# The check is shown to catch an include planted in a copy of src/.
# Usage: include_layers.sh [PATH-TO-PROG93]   (the program itself is not run)
set -euo pipefail

src=$(cd "$(dirname "$0")/../../src" && pwd)

# Rank of each folder; the screens share one rank and may not include each other.
declare -A rank=([platform]=0 [ports]=1 [programmer]=2 [datafile]=3 [screen_common]=4
                 [settings]=5 [image]=5 [console]=5 [convert]=5
                 [batch]=6 [host]=7 [shell]=8 [main.cpp]=9)
screens=" screen_common settings image console convert "
# The folders under ports/ that hold what several back-ends share; every
# other folder there is one back-end.
shared_ports=" bitbang trace "

# Prints each include of the tree at $1 that goes up or across, one line each,
# and the count last.
wrong_includes() (
  cd "$1"
  failures=0
  while IFS=: read -r file line form included; do
    # <...> of a file that is not under src/ is a system or library header.
    [ "$form" = '<' ] && [ ! -f "$included" ] && continue
    from=${file%%/*}
    to=${included%%/*}
    if [ "$from/$to" = ports/ports ]; then
      from_part=${file#ports/}; from_part=${from_part%%/*}
      to_part=${included#ports/}; to_part=${to_part%%/*}
      if [ "$from_part" != "${file#ports/}" ] && [ "$to_part" != "${included#ports/}" ] &&
         [ "$from_part" != "$to_part" ] && [[ "$shared_ports" != *" $to_part "* ]]; then
        echo "src/$file:$line: includes $included: ports/$from_part includes the back-end ports/$to_part"
        failures=$((failures + 1))
      fi
    fi
    [ "$to" = "$included" ] && continue   # a file beside the includer
    [ "$from" = "$to" ] && continue
    if [ -z "${rank[$from]+x}" ] || [ -z "${rank[$to]+x}" ]; then
      echo "src/$file:$line: includes $included: folder $from or $to is in no layer"
      failures=$((failures + 1))
    elif [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      if [ "${rank[$to]}" -eq "${rank[$from]}" ]; then why="a sibling screen"; else why="a higher layer"; fi
      echo "src/$file:$line: includes $included, $why ($to above or beside $from)"
      failures=$((failures + 1))
    elif [ "$from" = batch ] && [[ "$screens" == *" $to "* ]]; then
      echo "src/$file:$line: includes $included: the batch mode takes nothing from the screens"
      failures=$((failures + 1))
    elif [ "$to" = ports ] && [ "$from" != host ] && [ "$from" != main.cpp ]; then
      echo "src/$file:$line: includes $included: only the host and main include ports/"
      failures=$((failures + 1))
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]*"|<[^>]*>)' . |
             sed -E 's|^\./||; s/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">].*/\1:\2:\3/')
  echo "$failures"
)

report=$(wrong_includes "$src")
failures=$(tail -n 1 <<<"$report")
sed '$d' <<<"$report" >&2

# The check bites: each include planted in a copy of the tree is told with
# its file and line in either form; a system header planted there is not.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
planted=(
  'platform/clock.h|#include <shell/shell.h>|src/platform/clock.h:1: includes shell/shell.h, a higher layer'
  'platform/clock.h|#include "shell/shell.h"|src/platform/clock.h:1: includes shell/shell.h, a higher layer'
  'programmer/chip_geometry.h|  #  include <datafile/memory_image.h>|src/programmer/chip_geometry.h:1: includes datafile/memory_image.h, a higher layer'
  'console/console.cpp|#include <image/read_file.h>|src/console/console.cpp:1: includes image/read_file.h, a sibling screen'
  'batch/chip_probe.cpp|#include <screen_common/status_panel.h>|src/batch/chip_probe.cpp:1: includes screen_common/status_panel.h: the batch mode takes nothing from the screens'
  'programmer/microwire.cpp|#include <ports/port_settings.h>|src/programmer/microwire.cpp:1: includes ports/port_settings.h: only the host and main include ports/'
  'shell/shell.cpp|#include "ports/port_backend.h"|src/shell/shell.cpp:1: includes ports/port_backend.h: only the host and main include ports/'
  'ports/ch341a/ch341a_port.cpp|#include <ports/ftdi/ftdi_port.h>|src/ports/ch341a/ch341a_port.cpp:1: includes ports/ftdi/ftdi_port.h: ports/ch341a includes the back-end ports/ftdi'
  'ports/bitbang/wiring.h|#include "ports/sim/adapter.h"|src/ports/bitbang/wiring.h:1: includes ports/sim/adapter.h: ports/bitbang includes the back-end ports/sim'
  'ports/gpio/gpio_port.cpp|#include "ports/bitbang/wiring.h"|'
  'platform/clock.h|#include <sys/types.h>|'
)
for row in "${planted[@]}"; do
  IFS='|' read -r file include expected <<<"$row"
  rm -rf "$tmp/src"
  cp -r "$src" "$tmp/src"
  sed -i "1i\\$include" "$tmp/src/$file"
  told=$(wrong_includes "$tmp/src")
  if [ -z "$expected" ]; then
    [ "$(tail -n 1 <<<"$told")" -eq 0 ] ||
      { echo "include_layers.sh: '$include' in $file is told although it breaks no rule: $told" >&2; failures=$((failures + 1)); }
  elif ! grep -qF -- "$expected" <<<"$told"; then
    echo "include_layers.sh: '$include' planted in $file is not told as \"$expected\": $told" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "include_layers.sh: $failures include(s) go up or across the layers, or the check misses one" >&2
  exit 1
fi
echo "include_layers.sh: every include goes down the layers (both forms; ${#planted[@]} planted cases told as they should be)"
