#!/usr/bin/env bash
# The key scripts of `make screenshots` still reach a screen that waits for a
# key, and each leaves one PNG.
# Usage: screenshots.sh PATH-TO-PROG93
set -euo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/screenshots" "$1" "$tmp" >/dev/null
expected=$(ls "$root"/docs/screens/keys/*.keys | wc -l)
made=$(ls "$tmp"/*.png | wc -l)
if [ "$made" -ne "$expected" ]; then
  echo "screenshots.sh: $made screenshots for $expected key scripts" >&2
  exit 1
fi
echo "screenshots.sh: $made screenshots"
