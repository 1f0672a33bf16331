#!/bin/sh
# The browser build served by rockjaw-hall, in headless Chromium (puppeteer-core
# as run_browser_test.sh installs it). Arguments: the browser build's folder,
# rockjaw-hall, the desktop game folder, a folder of this build to work in.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
web="$1" hall="$2" game="$3" work="$4"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.used" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$work/node_modules/.package-lock.json.used"
fi
cp "$here/hall_browser_test.mjs" "$work/"
exec node "$work/hall_browser_test.mjs" "$web" "$hall" "$game" "$work"
