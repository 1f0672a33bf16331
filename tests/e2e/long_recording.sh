#!/bin/bash
# --record left running past the longest replay, its clock sped up by
# faketime so that the frames come as fast as the machine draws them: at 50
# minutes of frames, on the title, the program closes the session and writes
# FILE, and the play goes on in FILE's next part, written at SIGTERM. Every
# file it wrote passes --verify, the first holding exactly its 50 minutes.
# Usage: long_recording.sh GAME_FOLDER
set -u -o pipefail

game_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-long.XXXXXX")
pid=""
finish() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
    wait
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    sed 's/^/game: /' "$work/game.log" >&2
    exit 1
}

# 50 minutes of frames, as shared/Session.h counts them.
close_frames=$((50 * 60 * 60))
# The frames come at a thousand times 60 a second: as fast as they are drawn.
speed=1000
# Generous: two cores shared with a suite draw a frame in a millisecond or two.
most_seconds=900
libfaketime=$(find /usr/lib -path '*/faketime/libfaketime.so.1' -print -quit)
[ -n "$libfaketime" ] || fail "libfaketime.so.1 (Debian's faketime package) under /usr/lib"

# In a copy of the game folder, with a home of its own: the high-score file
# and the settings stay out of the build and the user's home. A game built
# with AddressSanitizer is told that libfaketime comes before its runtime.
cp -r "$game_dir" "$work/game"
mkdir "$work/home"
(cd "$work/game" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$libfaketime" FAKETIME="+0 x$speed" \
    ./rockjaw --record "$work/run.rjr" >"$work/game.log" 2>&1) &
pid=$!

deadline=$((SECONDS + most_seconds))
until [ -e "$work/run.rjr" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the game to play on until its first session closed"
    ((SECONDS < deadline)) || fail "run.rjr written at 50 minutes of frames, within $most_seconds s"
    sleep 0.5
done
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
((status == 0)) || fail "the game to end with status 0 at SIGTERM, got $status"

grep -q "the recording goes on in \"$work/run-2.rjr\"" "$work/game.log" ||
    fail "the game to say where the recording goes on"
written=$(cd "$work" && echo run*.rjr)
[ "$written" = "run-2.rjr run.rjr" ] || fail "run.rjr and run-2.rjr written, got: $written"
for file in run.rjr run-2.rjr; do
    line=$("$work/game/rockjaw" --verify "$work/$file" 2>&1) || fail "--verify of $file: $line"
    echo "$file: $line"
done
first=$("$work/game/rockjaw" --verify "$work/run.rjr")
[[ $first == "$close_frames frames, 0 games, "* ]] ||
    fail "run.rjr to hold the $close_frames frames of the first session, got: $first"
echo "PASS: a recording past 50 minutes of frames wrote run.rjr and run-2.rjr, each verified"
