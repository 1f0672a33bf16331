#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer) into build-fuzz/ and runs each
# for SECONDS (20 by default), two at a time, each in a folder of its own that
# is removed after; a target that finds a crash leaves its input in
# build-fuzz/findings/ and the script fails.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
./scripts/setup.sh test
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DROCKJAW_FUZZ=ON -DROCKJAW_BUILD_TESTS=OFF -DROCKJAW_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets >/dev/null
findings="$PWD/build-fuzz/findings"
mkdir -p "$findings"

# Runs one target; its output is kept only when it fails.
run() {
    target="$1"
    work="$(mktemp -d)"
    if (cd "$work" && "$target" -max_total_time="$seconds" -malloc_limit_mb=512 \
        -artifact_prefix="$findings/" >log 2>&1); then
        echo "fuzzed $(basename "$target") for $seconds s: $(grep -o 'Done [0-9]* runs' "$work/log")"
        status=0
    else
        cat "$work/log" >&2
        echo "fuzz: $(basename "$target") failed; its input is in $findings/" >&2
        status=1
    fi
    rm -rf "$work"
    return "$status"
}

failed=0
set -- build-fuzz/tests/fuzz/*_fuzz
while [ $# -gt 0 ]; do
    run "$PWD/$1" &
    first=$!
    second=""
    if [ $# -gt 1 ]; then
        run "$PWD/$2" &
        second=$!
    fi
    wait "$first" || failed=1
    [ -z "$second" ] || wait "$second" || failed=1
    shift
    [ $# -gt 0 ] && shift
done
exit "$failed"
