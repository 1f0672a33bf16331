#!/bin/sh
# The browser build's rules' generator (run by node) against glibc's rand
# (the desktop's C library), number for number, for the same table of seeds.
set -eu
desktop="$(mktemp)"
browser="$(mktemp)"
trap 'rm -f "$desktop" "$browser"' EXIT
"$1" --c-library >"$desktop"
node "$2" >"$browser"
if ! cmp -s "$desktop" "$browser"; then
    echo "the browser's rules' generator differs from glibc's rand:" >&2
    diff "$desktop" "$browser" | head -c 2000 >&2
    exit 1
fi
echo "same numbers for $(wc -l <"$desktop") seeds"
