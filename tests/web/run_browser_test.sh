#!/bin/sh
# The browser build in headless Chromium, driven through the DevTools
# protocol by puppeteer-core (installed here by npm ci from the lock file).
# Arguments: the browser build's folder, desktop_frames, the desktop game
# folder (its rockjaw plays the replays), a folder of this build to work in.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
web="$1" frames="$2" game="$3" work="$4"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.used" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$work/node_modules/.package-lock.json.used"
fi
cp "$here/browser_test.mjs" "$work/"
exec node "$work/browser_test.mjs" "$web" "$frames" "$game" "$work" "$here/../replays"
