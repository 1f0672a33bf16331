#!/bin/sh
# Set-up and build. `build.sh play` installs and builds only what playing
# needs (the program and its files, in build/); `build.sh test [FOLDER [CMAKE
# OPTIONS]]` installs everything and builds the tests and the benchmark too.
set -eu
cd "$(dirname "$0")/.."
what="${1:-play}"
./scripts/setup.sh "$what"
build="${2:-build}"
# dash ends the script on a shift past the end, so only what is there.
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
if [ "$what" = play ]; then
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF "$@"
    cmake --build "$build" -j "$(nproc)" --target rockjaw
else
    cmake -S . -B "$build" -DROCKJAW_BUILD_TESTS=ON -DROCKJAW_BUILD_BENCH=ON "$@"
    cmake --build "$build" -j "$(nproc)"
fi
