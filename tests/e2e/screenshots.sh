#!/usr/bin/env bash
# The pictures in docs/screens/ are what their key scripts give now: every
# key script still reaches a screen that waits for a key, and its PNG equals
# the committed one pixel for pixel; there is no picture without a key script.
# `make screenshots` regenerates them.
# Usage: screenshots.sh PATH-TO-PROG93
set -euo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$(cd "$(dirname "$0")/../.." && pwd)
screens=$root/docs/screens
bash "$root/scripts/screenshots" "$1" "$tmp" >/dev/null

failures=0
fail() { echo "screenshots.sh: $*" >&2; failures=$((failures + 1)); }

for keys in "$screens"/keys/*.keys; do
  name=$(basename "$keys" .keys)
  if [ ! -f "$screens/$name.png" ]; then
    fail "docs/screens/$name.png is missing (make screenshots)"
    continue
  fi
  # The number of pixels that differ; compare exits 1 when some do.
  differing=$(compare -metric AE "$screens/$name.png" "$tmp/$name.png" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "docs/screens/$name.png differs from what keys/$name.keys gives now in $differing pixels (make screenshots)"
done
for picture in "$screens"/*.png; do
  name=$(basename "$picture" .png)
  [ -f "$screens/keys/$name.keys" ] || fail "docs/screens/$name.png has no key script keys/$name.keys"
done

[ "$failures" -eq 0 ] || exit 1
echo "screenshots.sh: $(ls "$tmp"/*.png | wc -l) pictures equal their key scripts' screens"
