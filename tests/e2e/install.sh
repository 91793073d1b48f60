#!/usr/bin/env bash
# make install puts the program, its man page, its bash completion, the
# English catalogue of the screens and the udev rules of the USB programmers
# under the prefix, and the installed program runs, in English too. make uninstall PREFIX=... removes what was installed under
# that prefix and nothing else; make uninstall alone removes the last install.
# Each removes the folders its install made once they are empty, and no
# folder that was there before the install or that still holds a file.
# Usage: install.sh PATH-TO-PROG93 (in the build directory to install from)
set -euo pipefail

build=$(cd "$(dirname "$1")" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "install.sh: $*" >&2; failures=$((failures + 1)); }

# make as a user types it, not as a part of the make that runs the tests.
run_make() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$root" BUILD="$build" JOBS=2 "$@"; }

expected=(bin/prog93 share/man/man1/prog93.1 share/bash-completion/completions/prog93
          share/locale/en/LC_MESSAGES/prog93.mo)
for rules in "$root"/packaging/udev/*.rules; do
  [ -e "$rules" ] && expected+=("lib/udev/rules.d/$(basename "$rules")")
done
first=$tmp/first second=$tmp/second
# The first prefix and its share/ were there before, empty; the second is
# made by its install. The first is installed twice: the second install
# makes no folder, yet the folders the first made are still its own.
mkdir -p "$first/share"
run_make install PREFIX="$first" >/dev/null
for prefix in "$first" "$second"; do
  run_make install PREFIX="$prefix" >/dev/null
  for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file was not installed under $(basename "$prefix")"
  done
done
"$first/bin/prog93" --version >/dev/null
# The installed program finds its installed catalogue: its English screen
# is not the Czech one. 3: the empty key script ran out, as intended.
mkdir -p "$tmp/work/data"
printf '%s\r\n' "$tmp/work/data" >"$tmp/work/setpath.ini"
for language in cs en; do
  status=0
  (cd "$tmp/work" && "$first/bin/prog93" --headless --keys /dev/null --sim-dir sim --lang $language \
    --screenshot "$tmp/$language.png") || status=$?
  [ "$status" -eq 3 ] || fail "the installed program with --lang $language ended with exit code $status"
done
cmp -s "$tmp/cs.png" "$tmp/en.png" && fail "the installed program's English screen is the Czech one"
rm -rf "$tmp/work" "$tmp/cs.png" "$tmp/en.png"

files_under() { find "$1" -type f | sort; }
# Everything under a folder and the folder itself, by names relative to its parent.
left_of() { [ ! -e "$1" ] || (cd "$(dirname "$1")" && find "$(basename "$1")" | LC_ALL=C sort | tr '\n' ' '); }

# A file of the user's in a folder that the second install made.
touch "$second/share/man/man1/other.1"

# The first prefix by name, while the second is the last install.
run_make uninstall PREFIX="$first" >/dev/null
[ "$(left_of "$first")" = "first first/share " ] || fail "make uninstall PREFIX=first left $(left_of "$first")"
[ "$(files_under "$second" | wc -l)" -eq $((${#expected[@]} + 1)) ] || fail "make uninstall PREFIX=first removed files of second"
if message=$(run_make uninstall PREFIX="$first" 2>&1 >/dev/null); then
  fail "a second make uninstall PREFIX=first succeeded"
else
  [[ ${message%%$'\n'*} == "make uninstall: nothing was installed under $first from $build ("*" is missing)" ]] ||
    fail "a second make uninstall PREFIX=first says: $message"
fi

# The last install, without naming it.
run_make uninstall >/dev/null
[ "$(left_of "$second")" = "second second/share second/share/man second/share/man/man1 second/share/man/man1/other.1 " ] ||
  fail "make uninstall left $(left_of "$second")"
run_make uninstall >/dev/null 2>&1 && fail "make uninstall after everything was removed succeeded"
[ -z "$(find "$build/install-manifests" -type f 2>/dev/null)" ] || fail "manifests were left: $(ls "$build/install-manifests")"
[ ! -e "$build/install_manifest.dirs" ] || fail "the last install's list of folders was left"

[ "$failures" -eq 0 ] || exit 1
echo "install.sh: installed under two prefixes and uninstalled each, with the folders the installs made"
