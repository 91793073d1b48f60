#!/usr/bin/env bash
# A build on a machine without a back-end's library leaves that back-end
# out instead of failing: configured with libftdi1 hidden from pkg-config and
# the GPIO back-end switched off (PROG93_WITH_GPIO=OFF), the program builds,
# CMake says what it left out and why, and list --ports, --help and --port
# say so too. Only the program is built, in a scratch build directory.
# Usage: ports_left_out.sh [PATH-TO-PROG93]   (that program is not run)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/prog93-left-out.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "ports_left_out.sh: $*" >&2; failures=$((failures + 1)); }

# Every pkg-config file of this machine but libftdi1's, first found first.
mkdir "$scratch/pkgconfig"
IFS=: read -r -a pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_dirs[@]}"; do
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] || continue
    name=$(basename "$pc")
    [ "$name" = libftdi1.pc ] || [ -e "$scratch/pkgconfig/$name" ] || ln -s "$pc" "$scratch/pkgconfig/$name"
  done
done

configured=$(PKG_CONFIG_LIBDIR=$scratch/pkgconfig cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Debug \
  -DPROG93_WERROR="${PROG93_WERROR:-OFF}" -DPROG93_WITH_GPIO=OFF 2>&1) || { echo "$configured" >&2; fail "cmake could not configure without libftdi1"; exit 1; }
grep -q 'prog93: --port ftdi is left out: library libftdi1 missing' <<<"$configured" ||
  fail "cmake did not say that it left out ftdi: $configured"
grep -q 'prog93: --port gpio is left out: switched off (PROG93_WITH_GPIO=OFF)' <<<"$configured" ||
  fail "cmake did not say that it left out gpio"
built=$(cmake --build "$scratch/build" --target prog93 -j2 2>&1) || { echo "$built" >&2; fail "prog93 did not build"; exit 1; }
program=$scratch/build/prog93

ports=$("$program" list --ports)
grep -qx -- '--port ftdi\[:SERIAL\]: not built: library libftdi1 missing' <<<"$ports" ||
  fail "list --ports does not say that ftdi is not built: $ports"
grep -qx -- '--port gpio:CHIP: not built: switched off (PROG93_WITH_GPIO=OFF)' <<<"$ports" ||
  fail "list --ports does not say that gpio is not built: $ports"
# The back-ends left in, as list --ports names them: "sim, ppdev:/dev/parportN or ch341a[:N]".
built_forms=$(sed -n '/: not built: /d; s/^--port \([^ ]*\): .*/\1/p' <<<"$ports" | sed ':a; N; $!ba; s/\n/, /g; s/\(.*\), /\1 or /')
[ "$(grep -c '^--port ' <<<"$ports")" -eq "$(grep -c '^prog93_port_backend(' "$source_dir/CMakeLists.txt")" ] ||
  fail "list --ports does not list every back-end of CMakeLists.txt: $ports"
[ "$(grep -c ': not built: ' <<<"$ports")" -eq 2 ] || fail "list --ports leaves out more than ftdi and gpio: $ports"
grep -q -- '  --port ftdi\[:SERIAL\]: not built: library libftdi1 missing' <<<"$("$program" --help)" ||
  fail "--help does not say that ftdi is not built"

set +e
refused=$("$program" probe --port ftdi 2>&1)
code=$?
set -e
[ "$code" -eq 2 ] || fail "probe --port ftdi ended with $code, not 2"
expected="prog93: probe: --port ftdi: this build has no ftdi back-end (library libftdi1 missing); give $built_forms. \
See 'prog93 probe --help'."
[ "$refused" = "$expected" ] || fail "probe --port ftdi said: $refused"

[ "$failures" -eq 0 ] || exit 1
echo "ports_left_out.sh: a build without libftdi1 and with GPIO switched off builds and says what it lacks"
