#!/usr/bin/env bash
# make install puts the program, its man page, its bash completion and the
# udev rules of the USB programmers under the prefix, the installed program
# runs, and make uninstall removes every file again.
# Usage: install.sh PATH-TO-PROG93 (in the build directory to install from)
set -euo pipefail

build=$(cd "$(dirname "$1")" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/prog93 share/man/man1/prog93.1 share/bash-completion/completions/prog93)
for rules in "$root"/packaging/udev/*.rules; do
  [ -e "$rules" ] && expected+=("lib/udev/rules.d/$(basename "$rules")")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "install.sh: $file was not installed" >&2; exit 1; }
done
"$prefix/bin/prog93" --version >/dev/null

make -s -C "$root" uninstall BUILD="$build" >/dev/null
left=$(find "$prefix" -type f)
[ -z "$left" ] || { echo "install.sh: make uninstall left $left" >&2; exit 1; }
echo "install.sh: installed and uninstalled"
