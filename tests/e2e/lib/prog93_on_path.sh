# Shared by the scripts that run the binary under test by its installed name.
# Source it with the binary's path as $1; it gives $binary, the project root
# $root, a temporary directory $tmp removed on exit, and `prog93` on PATH
# from $tmp/bin.

binary=$(realpath "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin"
ln -s "$binary" "$tmp/bin/prog93"
export PATH="$tmp/bin:$PATH"
