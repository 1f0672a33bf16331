#!/bin/sh
# Set-up and build. `build.sh play` installs and builds only what playing
# needs (the program and its files, in build/); `build.sh hall` the hall of
# fame's server (build/hall/rockjaw-hall); `build.sh test [FOLDER [CMAKE
# OPTIONS]]` installs everything, the browser tests' npm packages included,
# and builds the tests and the benchmark too;
# `build.sh web [FOLDER [CMAKE OPTIONS]]` builds the browser build into
# build-web/ (what is published in build-web/publish/), its pictures and
# icons drawn by the native generators of build/; `build.sh hall-package`
# the hall's Debian package, build/rockjaw-hall_VERSION_ARCH.deb, with the
# browser build of build-web/publish/ in it.
set -eu
cd "$(dirname "$0")/.."
what="${1:-play}"
if [ "$what" = hall-package ]; then
    # The browser build's own set-up comes with its build below.
    ./scripts/setup.sh hall
else
    ./scripts/setup.sh "$what"
fi
build="${2:-build}"
[ "$what" = web ] && build="${2:-build-web}"
# dash ends the script on a shift past the end, so only what is there.
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
if [ "$what" = web ]; then
    [ -f build/CMakeCache.txt ] ||
        cmake -S . -B build -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF
    cmake --build build -j "$(nproc)" --target rockjaw_assets rockjaw_icons
    emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DROCKJAW_ASSET_TOOL="$PWD/build/tools/rockjaw_assets" \
        -DROCKJAW_ICON_TOOL="$PWD/build/tools/rockjaw_icons" "$@"
    cmake --build "$build" -j "$(nproc)"
elif [ "$what" = hall-package ]; then
    ./scripts/build.sh web build-web
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF \
        -DROCKJAW_HALL_WEB="$PWD/build-web/publish" "$@"
    cmake --build "$build" -j "$(nproc)" --target rockjaw_hall_package
elif [ "$what" = play ] || [ "$what" = hall ]; then
    target=rockjaw
    [ "$what" = hall ] && target=rockjaw-hall
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF "$@"
    cmake --build "$build" -j "$(nproc)" --target "$target"
else
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=ON -DROCKJAW_BUILD_BENCH=ON "$@"
    # The browser test's packages, as the lock file pins them, into the build
    # folder now: the tests themselves need no registry. npm's cache and logs
    # stay in the build folder too, out of the user's home. Without them the
    # rest builds, and scripts/test.sh leaves the browser tests out.
    web_tests="$build/tests/web"
    if ! cmp -s tests/web/package-lock.json "$web_tests/node_modules/.package-lock.json.used"; then
        mkdir -p "$web_tests"
        cp tests/web/package.json tests/web/package-lock.json "$web_tests/"
        if (cd "$web_tests" && npm_config_cache="$PWD/npm-cache" npm_config_update_notifier=false \
            npm ci --prefer-offline --no-audit --no-fund --loglevel=error); then
            cp tests/web/package-lock.json "$web_tests/node_modules/.package-lock.json.used"
        else
            echo "build.sh: npm could not install the browser tests' packages (is the npm registry reachable?)" >&2
        fi
    fi
    cmake --build "$build" -j "$(nproc)"
fi
