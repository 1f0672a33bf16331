#!/bin/sh
# The browser build's rand (run by node) against the desktop's (glibc's),
# number for number, for the same table of seeds.
set -eu
desktop="$(mktemp)"
browser="$(mktemp)"
trap 'rm -f "$desktop" "$browser"' EXIT
"$1" >"$desktop"
node "$2" >"$browser"
if ! cmp -s "$desktop" "$browser"; then
    echo "the browser's rand differs from the desktop's:" >&2
    diff "$desktop" "$browser" | head -c 2000 >&2
    exit 1
fi
echo "same numbers for $(wc -l <"$desktop") seeds"
