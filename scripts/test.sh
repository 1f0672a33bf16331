#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite; then runs
# it once more built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; then runs each fuzz target a short while.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"

./scripts/build.sh test build -DROCKJAW_WERROR=ON
# Without the browser tests' npm packages (the registry out of reach), every
# other test runs, and the ones left out are named.
if cmp -s tests/web/package-lock.json build/tests/web/node_modules/.package-lock.json.used; then
    ctest --test-dir build --output-on-failure -j "$jobs"
else
    skipped=$(ctest --test-dir build -N -L browser -FS . -FC . | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' ')
    echo "test.sh: without npm's packages for them, these browser tests do not run: $skipped"
    ctest --test-dir build --output-on-failure -j "$jobs" -LE browser
fi

./scripts/build.sh test build-sanitize -DROCKJAW_WERROR=ON -DROCKJAW_SANITIZE=ON -DROCKJAW_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE once

./scripts/fuzz.sh 20
