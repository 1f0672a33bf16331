#!/bin/sh
# A build folder configured with the tests, then for play alone as
# `./scripts/build.sh play` configures it: ctest there runs none of the test
# programs an earlier build left, fails, and says how to build the tests.
# Usage: play_only_build.sh SOURCE_FOLDER SCRATCH_FOLDER
set -eu
source=$1
folder=$2
rm -rf "$folder"
trap 'rm -rf "$folder"' EXIT

fail() {
    echo "FAIL: expected $*" >&2
    exit 1
}

configure() {
    cmake -S "$source" -B "$folder" "$@" >"$folder.log" 2>&1 || {
        cat "$folder.log" >&2
        fail "cmake to configure $folder with $*"
    }
}

configure -DROCKJAW_BUILD_TESTS=ON
configure -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF
rm -f "$folder.log"
listed=$(ctest --test-dir "$folder" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ "$listed" = tests_not_built ] || fail "one test, tests_not_built, listed; got: $listed"
if said=$(ctest --test-dir "$folder" --output-on-failure 2>&1); then
    fail "ctest to fail in a folder built for play alone"
fi
echo "$said" | grep -q "built for play alone, without the tests: ./scripts/build.sh test builds them" ||
    fail "ctest to say how to build the tests; it said: $said"
echo "play-only build: ctest says the tests are not built"
