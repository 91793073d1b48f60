#!/usr/bin/env bash
# The batch mode under an ordinary user's limits. With no second thread to
# be had (prlimit --nproc=1), HEX and S-record files are written as always.
# With few descriptors (--nofile=4 ... 20, so that each open on the way fails
# once), every command that reads or writes a file either succeeds or fails
# in one line of its own words with exit 2, and leaves its output complete
# or as it was, and nothing beside it. Run on an optimised build: the
# sanitizers' own checks need descriptors of their own. As root the runs are
# made as nobody, since root is not held to the process limit.
# Usage: resource_limits.sh PATH-TO-PROG93
set -euo pipefail

program=$(realpath "$1")
name=resource_limits
scratch=$(mktemp -d "${TMPDIR:-/tmp}/prog93-limits.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "${name}: $*" >&2
  failures=$((failures + 1))
}
as_user() {
  if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
chmod 755 "$scratch"
work=$scratch/work
mkdir "$work"
[ "$(id -u)" -ne 0 ] || chown 65534:65534 "$work"
cd "$work"
# A copy of the program, which nobody can run wherever the build is.
cp "$program" prog93
chmod 755 prog93
program=$work/prog93

chip=(--chip 93C46 --org 8)
on_chip=(--sim-dir sim --sim-chips "93C46,none")
as_user bash -c 'head -c 128 /dev/urandom >in.bin'
for made in want.hex want.srec want.bin want.tvk; do
  as_user "$program" convert "${chip[@]}" in.bin "$made" >/dev/null
done
as_user cp want.hex in.hex
as_user cp want.srec in.srec
as_user "$program" write "${chip[@]}" "${on_chip[@]}" in.bin >/dev/null
as_user bash -c 'sed -n 2p want.hex >patch.hex && echo :00000001FF >>patch.hex'
names=$(ls)

# Each run: the output it writes (none: -), the file that output must
# equal when the run succeeds, and the command.
runs=(
  "out.hex want.hex convert ${chip[*]} in.bin out.hex"
  "out.srec want.srec convert ${chip[*]} in.bin out.srec"
  "out.srec want.srec convert in.hex out.srec"
  "out.bin want.bin convert in.srec out.bin"
  "out.tvk want.tvk convert ${chip[*]} in.hex out.tvk"
  "out.hex want.hex read ${chip[*]} ${on_chip[*]} out.hex"
  "out.srec want.srec read ${chip[*]} ${on_chip[*]} out.srec"
  "- - verify ${chip[*]} ${on_chip[*]} in.srec"
  "- - write ${chip[*]} ${on_chip[*]} --patch patch.hex"
)

# One run under a limit, checked as the head of this script says.
check_run() {
  local limit=$1 output=$2 wanted=$3
  shift 3
  local command=$1
  [ "$output" = - ] || as_user bash -c "echo OLD >$output"
  set +e
  as_user prlimit "$limit" "$program" "$@" >stdout 2>stderr
  local code=$?
  set -e
  local said
  said=$(cat stderr)
  case $code in
    0)
      [ "$output" = - ] || cmp -s "$output" "$wanted" || fail "$limit $*: exit 0, but $output is not the file wanted"
      [ -z "$said" ] || fail "$limit $*: exit 0 with a message: $said"
      ;;
    2)
      [ "$output" = - ] || [ "$(cat "$output")" = OLD ] || fail "$limit $*: exit 2, but $output was changed"
      if [ "$(wc -l <stderr)" -ne 1 ] || [[ $said != "prog93: $command: "* ]]; then
        fail "$limit $*: exit 2 without one line of its own: $said"
      fi
      [[ $said != *"/proc/self"* && $said != *"???"* ]] || fail "$limit $*: a library's message: $said"
      refused=$((refused + 1))
      ;;
    *) fail "$limit $*: exit $code: $said" ;;
  esac
  rm -f stdout stderr
  [ "$output" = - ] || rm -f "$output"
  [ "$(ls)" = "$names" ] || fail "$limit $*: left $(ls | tr '\n' ' ')"
}

for run in "${runs[@]}"; do
  read -r -a words <<<"$run"
  refused=0
  for limit in $(seq 4 20); do check_run "--nofile=$limit" "${words[@]}"; done
  [ "$refused" -gt 0 ] || fail "--nofile=4 refused nothing of ${words[*]:2}: the limits test nothing"
  check_run --nofile=64 "${words[@]}"
  [ "$refused" -lt 18 ] || fail "${words[*]:2} failed even with 64 descriptors"
  case ${words[2]} in
    convert | read)
      refused=0
      check_run --nproc=1 "${words[@]}"
      [ "$refused" -eq 0 ] || fail "--nproc=1 ${words[*]:2} failed"
      ;;
  esac
done

[ "$failures" -eq 0 ] || exit 1
echo "${name}: with one process and with 4 to 20 descriptors, every command did its work or stopped in one line"
