#!/bin/bash
# The real game played with a pad alone, in a private X server with openbox:
# a virtual controller (SDL2's, through a preloaded probe that this script
# drives) plugged in after start-up and shown on the title, Start to play, the
# stick to move, Start to pause and resume, unplugging to pause, Back with the
# shoulders for fullscreen and mute, Back then Start to quit; and fullscreen
# and mute, chosen so, there again at the next start from the settings file.
# Usage: run_pad_e2e.sh GAME_FOLDER PROBE [FAILURE_FOLDER]
set -u -o pipefail
shopt -s nullglob

game_dir=$(realpath "$1")
probe=$(realpath "$2")
XG_FAILURES=$(realpath -m "${3:-e2e-pad-failure}")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-pad.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=xgame.sh
. "$(dirname "$0")/xgame.sh"
started=$SECONDS
trap xg_finish EXIT
trap 'exit 1' INT TERM HUP

# The pad's buttons in SDL's game-controller order.
WEST=2 BACK=4 START=6 LEFT_SHOULDER=9 RIGHT_SHOULDER=10
COMMANDS=$XG_DIR/pad-commands
CONFIG=$XG_DIR/config
SETTINGS=$CONFIG/rockjaw/settings.conf

fail() {
    xg_fail "$@"
}

SENT=0

pad() {
    echo "$*" >>"$COMMANDS"
    SENT=$((SENT + 1))
}

seen_all() {
    [ "$(cat "$COMMANDS.seen" 2>/dev/null)" = "$SENT" ]
}

# Waits for a frame of the game's to have seen every line sent: a release
# and the next press must not reach the pad in one frame.
pad_seen() {
    xg_poll 10 seen_all || fail "the game to run a frame after the pad's \"$(tail -n 1 "$COMMANDS")\""
}

# The game with the probe preloaded (ahead of a sanitizer's runtime, which
# then must not insist on coming first), its settings in a folder of the test's.
start_game() {
    : >"$COMMANDS"
    rm -f "$COMMANDS.seen"
    SENT=0
    [ -e "$XG_DIR/game" ] || cp -r "$game_dir" "$XG_DIR/game"
    (cd "$XG_DIR/game" &&
        ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0 \
        XDG_CONFIG_HOME=$CONFIG ROCKJAW_PAD_COMMANDS=$COMMANDS LD_PRELOAD=$probe \
            SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
            exec ./rockjaw >"$XG_DIR/game.log" 2>&1) &
    XG_GAME_PID=$!
    xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s"
    xg_poll 15 lit_in title 200x100+200+200 || fail "the title picture (title.png)"
}

shot() {
    xg_shot "$XG_DIR/$1.ppm"
}

lit_in() {
    shot "$1" && xg_count_lit "$XG_DIR/$1.ppm" -- "$2" | grep -qv '^0$'
}

PAD_LINE=$(xg_text_box 400 500 27)
MUTED_MARK=$(xg_text_box 0 520 5)

# The title's line for a pad, written only while one is connected.
pad_shown() {
    lit_in pad-title "$PAD_LINE"
}

GAME_OVER_TEXT=$(xg_text_box 300 50 10)
YOUR_SCORE_TEXT=$(xg_text_box 280 440 15)

# Pixels off the background picture in the two texts of the game-over screen.
game_over_texts() {
    xg_off_background "$XG_DIR/$1.ppm" "$GAME_OVER_TEXT" "$YOUR_SCORE_TEXT" | paste -sd ' '
}

game_over() {
    local counts
    shot game-over && read -ra counts < <(game_over_texts game-over) &&
        ((counts[0] > 20 && counts[1] > 20))
}

# The "Muted" mark, over the field's background.
muted_shown() {
    local off
    shot "$1" && off=$(xg_off_background "$XG_DIR/$1.ppm" "$MUTED_MARK") && ((off > 20))
}

# The title is black above its picture, the playing field is not, and has no
# game-over texts.
playing() {
    lit_in playing 50x50+0+0 && [ "$(game_over_texts playing)" = "0 0" ]
}

same_shots() {
    compare -metric AE "$XG_DIR/$1.ppm" "$XG_DIR/$2.ppm" null: 2>/dev/null
}

moving() {
    shot "$1-a" && sleep 0.3 && shot "$1-b" && ! same_shots "$1-a" "$1-b"
}

# The paused screen holds still and dims the field: its bright top corner is
# no longer bright.
paused() {
    shot "$1-a" && sleep 0.5 && shot "$1-b" && same_shots "$1-a" "$1-b" &&
        [ "$(xg_count_lit "$XG_DIR/$1-b.ppm" -threshold 55% -- 720x20+0+520)" = 0 ]
}

window_is() {
    [ "$(xg_window_size)" = "$1" ]
}

# Holds the button until the command given says the game saw it.
hold_until() {
    local button=$1 result=0
    shift
    pad hold "$button"
    xg_poll 10 "$@" || result=1
    pad release "$button"
    pad_seen
    return $result
}

# Presses and lets go of the button, each seen by a frame, until the command
# given says the game did what was asked. A game that ended meanwhile (the
# enemies play on) takes one more press: the first starts the next game.
tap_until() {
    local button=$1 deadline=$((SECONDS + 15))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        pad hold "$button"
        pad_seen
        pad release "$button"
        pad_seen
    done
}

# Unplugging pauses a game; should the game have ended just before, the pad
# is plugged back in, a game started, and the pad unplugged again.
unplug_pauses() {
    local _
    for _ in 1 2 3; do
        pad detach
        xg_poll 5 paused unplugged && return 0
        game_over || return 1
        pad attach
        tap_until $START playing || return 1
    done
    return 1
}

quit_with_pad() {
    local status
    pad hold $BACK
    pad hold $START
    xg_poll 10 eval '! xg_game_running' || fail "Back then Start to end the game within 10 s"
    wait "$XG_GAME_PID"
    status=$?
    XG_GAME_PID=""
    ((status == 0)) || fail "exit status 0 after Back then Start, got $status"
}

xg_start_xvfb 1024x768 || fail "Xvfb with a 1024x768 screen (xvfb.log)"
xg_start_openbox || fail "openbox to manage the windows on $DISPLAY (openbox.log)"
start_game
pad_shown && fail "no pad line on the title before a pad is plugged in (pad-title.png)"
plugged=$SECONDS
pad attach
xg_poll 10 pad_shown || fail "the title to say a pad is connected (pad-title.png)"
echo "rockjaw pad e2e: the pad plugged in after start-up was found within $((SECONDS - plugged + 1)) s"
hold_until $START playing || fail "Start to start a game (playing.png)"
pad tilt 0 32767
xg_poll 10 moving stick || fail "the game moving with the stick pushed (stick-a.png, stick-b.png)"
pad tilt 0 0
tap_until $START paused start-paused || fail "Start to pause the game (start-paused-b.png)"
tap_until $START moving resumed || fail "Start to resume the game (resumed-b.png)"
unplug_pauses || fail "unplugging the pad to pause the game (unplugged-b.png)"
pad attach
tap_until $START moving replugged ||
    fail "the pad plugged back in to resume the game with Start (replugged-b.png)"
hold_until $WEST game_over || fail "West to crush the player with the middle row (game-over.png)"
hold_until $START playing || fail "Start on the game-over screen to play again (playing.png)"
pad hold $BACK
hold_until $LEFT_SHOULDER muted_shown muted || fail "Back and the left shoulder to mute (muted.png)"
hold_until $RIGHT_SHOULDER window_is 1024x768 ||
    fail "Back and the right shoulder for fullscreen, got $(xg_window_size)"
pad release $BACK
if ! grep -qx 'fullscreen = yes' "$SETTINGS" || ! grep -qx 'sound = off' "$SETTINGS"; then
    fail "fullscreen and mute saved in $SETTINGS, got: $(cat "$SETTINGS" 2>&1)"
fi
quit_with_pad

start_game
xg_poll 10 window_is 1024x768 || fail "the next start in fullscreen, got $(xg_window_size)"
pad attach
pad hold $BACK
hold_until $RIGHT_SHOULDER window_is 720x540 ||
    fail "Back and the right shoulder for the window again, got $(xg_window_size)"
pad release $BACK
xg_poll 10 pad_shown || fail "the title to say a pad is connected (pad-title.png)"
hold_until $START playing || fail "Start to start a game (playing.png)"
xg_poll 10 muted_shown muted-again || fail "the next start muted (muted-again.png)"
grep -qx 'fullscreen = no' "$SETTINGS" || fail "the window saved in $SETTINGS, got: $(cat "$SETTINGS")"
quit_with_pad
[ ! -s "$XG_DIR/game.log" ] || fail "nothing said by the game, got: $(cat "$XG_DIR/game.log")"

echo "rockjaw pad e2e: passed in $((SECONDS - started)) s"
