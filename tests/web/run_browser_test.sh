#!/bin/sh
# The browser build in a headless browser, driven by puppeteer-core
# (installed here by npm ci from the lock file): through the DevTools
# protocol in Chromium, WebDriver BiDi in Firefox.
# Arguments: the test (browser or platform), the browser build's folder,
# desktop_frames, the desktop game folder (its rockjaw plays the replays), a
# folder of this build to work in, and for the browser test the browser
# (chromium or firefox).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"
test="$1" web="$2/publish" frames="$3" game="$4" work="$5"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.used" 2>/dev/null; then
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$work/node_modules/.package-lock.json.used"
fi
for script in browser_test.mjs platform_test.mjs page_tools.mjs serve.mjs; do
    cp "$here/$script" "$work/"
done
case "$test" in
browser)
    exec node "$work/browser_test.mjs" "$web" "$frames" "$game" "$work/$6" "$here/../replays" \
        "$source/web/serve.py" "$6"
    ;;
platform)
    exec node "$work/platform_test.mjs" "$web" "$frames" "$game" "$work/platform" \
        "$source/web/serve.py" "$source/web/Publish.cmake" "$source/web/sw.js"
    ;;
*)
    echo "usage: $0 browser|platform WEB FRAMES GAME WORK [chromium|firefox]" >&2
    exit 2
    ;;
esac
