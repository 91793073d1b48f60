#!/usr/bin/env bash
# The kernel test as a benchmark: the time of one whole run of it, the
# guest's boots included (the target is under 5 minutes), and the round
# trips of one read pass of a 93C66 through the guest's real libusb and
# usbfs, as each USB scenario counts them beside the in-process fake's.
# Usage: kernel.sh BUILD-DIR, a build configured with -DPROG93_KERNEL_TEST=ON
# (make bench-kernel).
set -euo pipefail

build=$(realpath "$1")
log=$build/kernel-bench.log
start=$(date +%s%N)
if ! (cd "$build" && ctest -V -L kernel > "$log" 2>&1); then
  echo "kernel.sh: the kernel test failed; see $log" >&2
  exit 1
fi
end=$(date +%s%N)
if grep -q '(Skipped)' "$log"; then
  echo "kernel test: not measured ($(grep -m1 -o 'kernel test[^:]* skipped: .*' "$log"))"
  exit 0
fi
echo "kernel test: $(( (end - start) / 1000000000 )) s for a whole run, the guest's boots included (target: under 300 s)"
grep -h '^bench ' "$build"/kernel-test/*.txt | sed 's/^bench /  /'
