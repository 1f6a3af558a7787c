#!/bin/sh
# `corvalent --version`: the program's version and the engine with its running version, on
# two lines; status 0, without a display (no window opens) and without touching a profile.
# Usage: tst_version.sh <the corvalent executable> <the project's version>
set -eu
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/data" "$1" --version)"
expected_first="corvalent $2"
first="$(printf '%s\n' "$out" | sed -n 1p)"
second="$(printf '%s\n' "$out" | sed -n 2p)"
lines="$(printf '%s\n' "$out" | wc -l)"
[ "$first" = "$expected_first" ] || { echo "FAIL: first line '$first'"; exit 1; }
printf '%s\n' "$second" | grep -qxE 'WebKitGTK [0-9]+\.[0-9]+\.[0-9]+' \
    || { echo "FAIL: second line '$second'"; exit 1; }
[ "$lines" -eq 2 ] || { echo "FAIL: $lines lines: $out"; exit 1; }
[ -z "$(ls -A "$work")" ] || { echo "FAIL: wrote $(ls -A "$work")"; exit 1; }
echo PASS
