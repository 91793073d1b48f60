#!/usr/bin/env bash
# Reads the built program's ELF and fails when a hardening of the build is
# missing: stack canaries, fortified library calls (with --fortified; they
# come with the optimised builds only), relocations bound at start (BIND_NOW)
# and read-only after it (GNU_RELRO), a position-independent executable, and
# on x86-64 the control-flow protection of -fcf-protection.
# Usage: check_hardening.sh PATH-TO-PROG93 [--fortified]
set -euo pipefail

binary=$1
fortified=${2:-}
name=check_hardening
fail() {
  echo "${name}: $binary: $*" >&2
  exit 1
}
for tool in readelf objdump; do
  command -v "$tool" >/dev/null || fail "$tool is missing (binutils; scripts/install-deps installs it)"
done
[ -f "$binary" ] || fail "no such file"

header=$(readelf -hW "$binary")
dynamic=$(readelf -dW "$binary")
segments=$(readelf -lW "$binary")
imports=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

grep -qx '__stack_chk_fail' <<<"$imports" || fail "no stack protector (__stack_chk_fail is not called)"
if [ "$fortified" = --fortified ]; then
  awk '/^__[a-z0-9_]+_chk$/ && $0 != "__stack_chk_fail" { found = 1 } END { exit !found }' <<<"$imports" ||
    fail "no fortified library calls (_FORTIFY_SOURCE)"
fi
grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "relocations are not bound at start (-z now)"
grep -qE '^\s*GNU_RELRO\b' <<<"$segments" || fail "no read-only segment after relocation (-z relro)"
grep -qE '^\s*Type:\s*DYN\b' <<<"$header" || fail "not a position-independent executable"
grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "not marked as a position-independent executable"

# Control-flow protection. The linker keeps the IBT and shadow-stack
# property notes only when every object carries them, the C library's start
# files included; a C library not built for it (Debian 12's) drops them.
# Then the program's own code must still be built for it: its functions
# begin with endbr64.
if grep -qE '^\s*Machine:.*X86-64' <<<"$header"; then
  notes=$(readelf -nW "$binary")
  start_file=$(${CXX:-c++} -print-file-name=Scrt1.o)
  if grep -q 'x86 feature: IBT, SHSTK' <<<"$notes"; then
    :
  elif [ -f "$start_file" ] && grep -q 'x86 feature:.*IBT' <<<"$(readelf -nW "$start_file")"; then
    fail "no IBT and shadow-stack property notes (-fcf-protection), though the C library has them"
  else
    main_code=$(objdump -d --no-show-raw-insn --disassemble=main "$binary")
    awk '/<main>:/ { left = 3 } left-- > 0 && /endbr64/ { found = 1 } END { exit !found }' <<<"$main_code" ||
      fail "the program's code is not built for control-flow protection (-fcf-protection): main has no endbr64"
  fi
fi

echo "${name}: $binary: ok"
