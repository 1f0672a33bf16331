#!/bin/bash
# Records a session played with real keys in a private X server until it
# makes a high score, then plays the recording back: --timedemo prints the
# stored high score, best.rjr replays to it, and --play shows a window and
# ends by itself with status 0, the high-score file untouched.
# Usage: replay_e2e.sh GAME_FOLDER [FAILURE_FOLDER]
set -u -o pipefail
shopt -s nullglob

game_dir=$(realpath "$1")
XG_FAILURES=$(realpath -m "${2:-e2e-replay-failure}")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-e2e.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=xgame.sh
. "$(dirname "$0")/xgame.sh"

trap xg_finish EXIT
trap 'exit 1' INT TERM HUP

fail() {
    xg_fail "$@"
}

high_score_file="$XG_DIR/game/GameEngine.dat"
best="$XG_DIR/game/best.rjr"
recording="$XG_DIR/run.rjr"

high_score_kept() {
    [ -s "$high_score_file" ] && (($(cat "$high_score_file") > 0))
}

# The game reads keys once a frame: a tap is held for a few frames.
tap() {
    xdotool keydown "$1"
    sleep 0.05
    xdotool keyup "$1"
}

# Enter starts a game with the player in the middle row, out of reach of the
# top and bottom rows, which slam on whatever enemy crosses them; then the
# middle row crushes the player, and the score is saved if it is above 0.
play_round() {
    local _
    tap Return
    for _ in $(seq 20); do
        tap q
        tap z
    done
    xg_hold_until a high_score_kept
}

timedemo() {
    (cd "$XG_DIR/game" && SDL_VIDEODRIVER=dummy ./rockjaw --timedemo "$1" 2>"$XG_DIR/timedemo.log")
}

xg_start_xvfb || fail "Xvfb to start on a free display from :90 (xvfb.log)"
xg_start_game "$game_dir" --record "$recording"
xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s"
deadline=$((SECONDS + 120))
until high_score_kept; do
    ((SECONDS < deadline)) || fail "a score above 0 saved within 120 s of play"
    play_round
done
xg_quit_game
high=$(cat "$high_score_file")
[ -s "$recording" ] || fail "the recording written at Esc"
[ -s "$best" ] || fail "best.rjr beside the high-score file"

line=$(timedemo "$recording") || fail "--timedemo of the recording to end with status 0 (timedemo.log)"
[[ $line =~ ^[0-9]+\ frames\ in\ [0-9.]+\ s\ \([0-9]+\ frames\ a\ second\)\;\ score\ [0-9]+,\ high\ score\ $high$ ]] ||
    fail "--timedemo of the recording to end on the high score $high, got: $line"
line=$(timedemo "$best") || fail "--timedemo of best.rjr to end with status 0 (timedemo.log)"
[[ $line =~ \;\ score\ $high,\ high\ score\ $high$ ]] ||
    fail "best.rjr to replay to the score $high, got: $line"

kept=$(stat -c '%s %Y %i' "$high_score_file" "$best")
xg_start_game "$game_dir" --play "$recording"
xg_find_window || fail "--play to show a window named \"Rockjaw\" within 20 s"
xg_poll 180 eval '! xg_game_running' || fail "--play to end by itself within 180 s"
wait "$XG_GAME_PID"
status=$?
XG_GAME_PID=""
((status == 0)) || fail "--play to end with status 0, got $status"
[ "$(stat -c '%s %Y %i' "$high_score_file" "$best")" = "$kept" ] ||
    fail "the high-score file and best.rjr untouched by --play"
[ "$(cat "$high_score_file")" = "$high" ] || fail "the high score still $high after --play"
# The keys that study a replay reach the program showing it: 24 jumps of 10 s
# take the archive's five minutes to their last, and eight times as fast
# that minute plays in under 10 s; played straight, it would take five
# minutes. It ends by itself with status 0, as at its own end.
five_minutes=$(realpath "$(dirname "$0")/../replays/five-minutes.rjr")
xg_start_game "$game_dir" --play "$five_minutes"
xg_find_window || fail "--play to show a window named \"Rockjaw\" within 20 s"
started=$SECONDS
for _ in $(seq 24); do
    xdotool key l
done
for _ in $(seq 5); do
    xdotool key equal
done
xg_poll 40 eval '! xg_game_running' || fail "--play, jumped on and sped up, to end within 40 s"
wait "$XG_GAME_PID"
status=$?
XG_GAME_PID=""
((status == 0)) || fail "--play jumped to its end to end with status 0, got $status"
echo "PASS: recorded to a high score of $high, replayed by --timedemo, best.rjr and --play;" \
    "--play jumped and sped to its end by its keys in $((SECONDS - started)) s"
