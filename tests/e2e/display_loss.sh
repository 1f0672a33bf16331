#!/bin/bash
# The real game loses its display: the X server killed under it, its window
# destroyed by another client. Each time it must be gone within a few seconds
# with one line and status 1. SIGTERM and SIGINT end it while it plays.
# Usage: display_loss.sh GAME_FOLDER
set -u -o pipefail

game_dir=$(realpath "$1")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-display.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=xgame.sh
. "$(dirname "$0")/xgame.sh"
failures=0
LOST_LINE="rockjaw: lost the connection to the display"

# A game that hangs ignores SIGTERM: only SIGKILL ends it. The server ends
# with SIGTERM, so it removes its lock file and socket itself.
finish() {
    [ -z "$XG_GAME_PID" ] || kill -KILL "$XG_GAME_PID" 2>/dev/null
    [ -z "$XG_XVFB_PID" ] || kill -TERM "$XG_XVFB_PID" 2>/dev/null
    wait
    rm -rf "$XG_DIR"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# In a copy of the game folder, so the high-score file stays out of the
# build; SDL chooses the video driver, as for a player.
start_game() {
    (cd "$XG_DIR/game" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ./rockjaw \
        >"$XG_DIR/game.log" 2>&1) &
    XG_GAME_PID=$!
    xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s"
}

# Waits up to 3 s for the game to end, killing it if it does not, and puts
# its exit status (or "still running") in game_status.
game_status=""
end_game() {
    game_status=""
    if ! xg_poll 3 eval '! xg_game_running'; then
        kill -KILL "$XG_GAME_PID"
        game_status="still running"
    fi
    wait "$XG_GAME_PID"
    game_status=${game_status:-$?}
    XG_GAME_PID=""
}

check_lost() {
    local log
    end_game
    log=$(cat "$XG_DIR/game.log")
    [ "$game_status" = 1 ] || fail "$1: the game gone within 3 s with status 1, got \"$game_status\""
    [ "$log" = "$LOST_LINE" ] || fail "$1: one line \"$LOST_LINE\", got: $log"
}

check_signal_ends() {
    start_game
    kill "-$1" "$XG_GAME_PID"
    end_game
    [ "$game_status" = 0 ] || fail "SIG$1 to end the game within 3 s with status 0, got \"$game_status\""
}

cp -r "$game_dir" "$XG_DIR/game"
xg_start_xvfb || { echo "FAIL: Xvfb to start (xvfb.log)" >&2 && exit 1; }
check_signal_ends TERM
check_signal_ends INT

start_game
xdotool windowkill "$XG_WIN"
check_lost "window destroyed by another client"

# Killed, the server leaves its lock file and socket behind; both go, or
# every run would use up a display.
start_game
kill -KILL "$XG_XVFB_PID"
wait "$XG_XVFB_PID" 2>/dev/null
XG_XVFB_PID=""
rm -f "/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}"
check_lost "X server killed"

((failures == 0)) || exit 1
echo "rockjaw display loss: passed"
