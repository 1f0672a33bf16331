#!/bin/sh
# Set-up and build. `build.sh play` installs and builds only what playing
# needs (the program and its files, in build/); `build.sh test [FOLDER [CMAKE
# OPTIONS]]` installs everything, the browser test's npm packages included,
# and builds the tests and the benchmark too;
# `build.sh web [FOLDER [CMAKE OPTIONS]]` builds the browser build into
# build-web/, its pictures drawn by the native generator of build/.
set -eu
cd "$(dirname "$0")/.."
what="${1:-play}"
./scripts/setup.sh "$what"
build="${2:-build}"
[ "$what" = web ] && build="${2:-build-web}"
# dash ends the script on a shift past the end, so only what is there.
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
if [ "$what" = web ]; then
    [ -f build/CMakeCache.txt ] ||
        cmake -S . -B build -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF
    cmake --build build -j "$(nproc)" --target rockjaw_assets
    emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DROCKJAW_ASSET_TOOL="$PWD/build/tools/rockjaw_assets" "$@"
    cmake --build "$build" -j "$(nproc)"
elif [ "$what" = play ]; then
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF "$@"
    cmake --build "$build" -j "$(nproc)" --target rockjaw
else
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=ON -DROCKJAW_BUILD_BENCH=ON "$@"
    # The browser test's packages, as the lock file pins them, into the build
    # folder now: the tests themselves need no registry.
    web_tests="$build/tests/web"
    if ! cmp -s tests/web/package-lock.json "$web_tests/node_modules/.package-lock.json.used"; then
        mkdir -p "$web_tests"
        cp tests/web/package.json tests/web/package-lock.json "$web_tests/"
        (cd "$web_tests" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
        cp tests/web/package-lock.json "$web_tests/node_modules/.package-lock.json.used"
    fi
    cmake --build "$build" -j "$(nproc)"
fi
