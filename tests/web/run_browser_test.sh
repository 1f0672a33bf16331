#!/bin/sh
# The browser build in a headless browser, driven by puppeteer-core (installed
# in the work folder from the lock file by scripts/build.sh test, so that the
# tests need no registry): through the DevTools protocol in Chromium, WebDriver
# BiDi in Firefox.
# Arguments: the test (browser, platform, hall or proxy), the browser build's
# folder, the tool it needs (desktop_frames; rockjaw-hall for the hall and the
# proxy, behind which the proxy test runs nginx with the site file), the desktop
# game folder (its rockjaw plays the replays), the folder of this build the
# packages are in, and for the browser test the browser (chromium or firefox).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"
test="$1" web="$2/publish" tool="$3" game="$4" work="$5"
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.used" 2>/dev/null; then
    echo "FAIL: the browser tests' npm packages of $here/package-lock.json are not in $work: ./scripts/build.sh test installs them" >&2
    exit 1
fi
for script in browser_test.mjs platform_test.mjs hall_browser_test.mjs proxy_test.mjs page_tools.mjs serve.mjs; do
    cp "$here/$script" "$work/"
done

# The browsers, node and what they start keep their settings, caches, crash
# reports and downloads in a home of the test's own, made afresh each run.
own_home() {
    rm -rf "${1:?}/home"
    mkdir -p "$1/home"
    export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache" \
        XDG_DATA_HOME="$1/home/.local/share" npm_config_cache="$1/home/.npm"
}

case "$test" in
browser)
    mkdir -p "$work/$6"
    own_home "$work/$6"
    exec node "$work/browser_test.mjs" "$web" "$tool" "$game" "$work/$6" "$here/../replays" \
        "$source/web/serve.py" "$6"
    ;;
platform)
    mkdir -p "$work/platform"
    own_home "$work/platform"
    exec node "$work/platform_test.mjs" "$web" "$tool" "$game" "$work/platform" \
        "$source/web/serve.py" "$source/web/Publish.cmake" "$source/web/sw.js"
    ;;
hall)
    mkdir -p "$work/hall"
    own_home "$work/hall"
    exec node "$work/hall_browser_test.mjs" "$web" "$tool" "$game" "$work/hall" "$here/../replays"
    ;;
proxy)
    mkdir -p "$work/proxy"
    exec node "$work/proxy_test.mjs" "$web" "$tool" "$game" "$work/proxy" "$source/dist/nginx/rockjaw-hall.conf"
    ;;
*)
    echo "usage: $0 browser|platform|hall|proxy WEB TOOL GAME WORK [chromium|firefox]" >&2
    exit 2
    ;;
esac
