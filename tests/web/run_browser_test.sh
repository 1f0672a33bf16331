#!/bin/sh
# The browser build in headless Chromium, driven through the DevTools
# protocol by puppeteer-core (installed in the work folder from the lock file
# by scripts/build.sh test, so that the test needs no registry).
# Arguments: the browser build's folder, desktop_frames, the desktop game
# folder (its rockjaw plays the replays), a folder of this build to work in.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
web="$1" frames="$2" game="$3" work="$4"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.used" 2>/dev/null; then
    echo "FAIL: the browser test's npm packages of $here/package-lock.json are not in $work: ./scripts/build.sh test installs them" >&2
    exit 1
fi
cp "$here/browser_test.mjs" "$work/"
exec node "$work/browser_test.mjs" "$web" "$frames" "$game" "$work" "$here/../replays/one-minute.rjr"
