#!/bin/bash
# The real game on today's screens, in private X servers with openbox as the
# window manager: the window sized to the screen (1366x768 and 3840x2160), a
# picture scaled without blending, F11 to fullscreen with the picture
# letterboxed and back, the pause when another window takes the focus, and P;
# a paused game minimized and restored, in a window and in fullscreen.
# Usage: run_desktop_e2e.sh GAME_FOLDER [FAILURE_FOLDER]
set -u -o pipefail
shopt -s nullglob

game_dir=$(realpath "$1")
XG_FAILURES=$(realpath -m "${2:-e2e-desktop-failure}")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-desktop.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=xgame.sh
. "$(dirname "$0")/xgame.sh"
started=$SECONDS
OTHER_PID=""

finish() {
    xg_end "$OTHER_PID"
    xg_finish
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

fail() {
    xg_fail "$@"
}

shot() {
    xg_shot "$XG_DIR/$1.ppm"
}

# Where the game centres a text of n characters on the 720-pixel field.
centred_text_box() {
    local width=$((9 * $2 + 7))
    xg_text_box $(((720 - width) / 2 - 9)) "$1" "$2"
}

PAUSED_TEXT=$(centred_text_box 238 6)
RESUME_TEXT=$(centred_text_box 270 10)
FIELD=720x540+0+0

counts=()

# Fills "counts" with the number of pixels in each region of a screenshot
# that have a channel brighter than the paused screen's dimmed world can be.
bright() {
    mapfile -t counts < <(xg_count_lit "$XG_DIR/$1.ppm" -separate -evaluate-sequence max \
        -threshold 55% -- "${@:2}")
    ((${#counts[@]} == $# - 1))
}

# The paused screen: dimmed all over, but for the two texts in the middle.
paused_shown() {
    bright "$1" "$PAUSED_TEXT" "$RESUME_TEXT" &&
        ((counts[0] > 20 && counts[1] > 20)) || return 1
    convert "$XG_DIR/$1.ppm" -fill black -draw "rectangle 0,230 719,289" "$XG_DIR/$1-masked.ppm"
    bright "$1-masked" $FIELD && ((counts[0] == 0))
}

same_shots() {
    compare -metric AE "$XG_DIR/$1.ppm" "$XG_DIR/$2.ppm" null: 2>/dev/null
}

# Two screenshots a second apart, the same and paused.
held_still() {
    shot "$1-a" && sleep 1 && shot "$1-b" && same_shots "$1-a" "$1-b" && paused_shown "$1-b"
}

moving() {
    shot "$1-a" && sleep 0.5 && shot "$1-b" && ! same_shots "$1-a" "$1-b" && ! paused_shown "$1-b"
}

window_is() {
    [ "$(xg_window_size)" = "$1" ]
}

check_window_size() {
    xg_poll 10 window_is "$1" || fail "a window of $1 $2, got $(xg_window_size)"
}

# Takes a screenshot; true when the region has a pixel that is not black.
lit_in() {
    shot "$1" && xg_count_lit "$XG_DIR/$1.ppm" -- "$2" | grep -qv '^0$'
}

# The title screen is black above the title picture; the field is not.
playing() {
    lit_in playing 50x50+0+0
}

start_playing() {
    xg_hold_until Return playing || fail "Enter to start a game (playing.png)"
}

# Starts the game with the arguments after the label (its scale: 1x, 2x, 3x)
# and waits for its title picture.
start_game() {
    xg_start_game "$game_dir" "${@:2}"
    xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s"
    xdotool windowactivate --sync "$XG_WIN"
    local s=${1%x}
    xg_poll 15 lit_in "title-$1" "$((200 * s))x$((100 * s))+$((200 * s))+$((200 * s))" ||
        fail "the title picture (title-$1.png)"
}

# Another window takes the keyboard focus: the game holds still, paused, and
# stays so when it gets the focus back, until P.
check_pause_on_focus_loss() {
    xmessage -name rockjaw-other -geometry +50+50 "another window" &
    OTHER_PID=$!
    local other
    other=$(xg_poll 10 xdotool search --onlyvisible --classname rockjaw-other | head -n 1)
    [ -n "$other" ] || fail "another window to take the focus"
    xdotool windowactivate --sync "$other"
    xg_poll 10 held_still unfocused ||
        fail "the game paused when another window took the focus: two screenshots a second apart the same, PAUSED shown (unfocused-a.png, unfocused-b.png)"
    xdotool windowactivate --sync "$XG_WIN"
    held_still refocused || fail "the game still paused with the focus back (refocused-b.png)"
    xdotool key p
    xg_poll 10 moving resumed || fail "P to resume the game (resumed-a.png, resumed-b.png)"
    xg_end "$OTHER_PID"
    OTHER_PID=""
}

# The window's picture cut to the field (WxH+X+Y of the window).
shot_field() {
    shot "$1" && convert "$XG_DIR/$1.ppm" -crop "$2" +repage "$XG_DIR/$1.ppm"
}

paused_field() {
    shot_field "$1" "$2" && paused_shown "$1"
}

iconic() {
    xprop -id "$XG_WIN" WM_STATE | grep -q Iconic
}

# Minimized and shown again, a paused game shows its paused screen (the field
# at $2 of the window) by itself, with no key pressed.
check_restored() {
    xdotool windowminimize --sync "$XG_WIN"
    xg_poll 10 iconic || fail "the $1 window minimized"
    # Left minimized for a moment, as a player's window is: restored at once,
    # the game would take both changes in one frame and never see itself hidden.
    sleep 1
    xdotool windowactivate --sync "$XG_WIN"
    xg_poll 10 paused_field "restored-$1" "$2" ||
        fail "the paused screen back when the $1 window is restored (restored-$1.png)"
}

# The field fills the screen's height, centred between two black bars.
letterboxed() {
    local counts edge=$((8 * 2160))
    shot fullscreen || return 1
    mapfile -t counts < <(xg_count_lit "$XG_DIR/fullscreen.ppm" -- 480x2160+0+0 480x2160+3360+0 \
        8x2160+480+0 8x2160+3352+0)
    ((counts[0] == 0 && counts[1] == 0 && counts[2] > edge * 9 / 10 && counts[3] > edge * 9 / 10))
}

xg_start_xvfb 1366x768 || fail "Xvfb with a 1366x768 screen (xvfb.log)"
xg_start_openbox || fail "openbox to manage the windows on $DISPLAY (openbox.log)"
start_game 1x
check_window_size 720x540 "on a 1366x768 screen"
start_playing
check_pause_on_focus_loss
xg_quit_game
start_game 1x
start_playing
xdotool key p
xdotool key F11
check_window_size 1366x768 "after F11"
FULLSCREEN_FIELD=720x540+323+114
xg_poll 10 paused_field paused-fullscreen $FULLSCREEN_FIELD ||
    fail "P to pause the game, in fullscreen (paused-fullscreen.png)"
check_restored fullscreen $FULLSCREEN_FIELD
xdotool key F11
check_window_size 720x540 "after F11 again"
check_restored window $FIELD
xg_quit_game
xg_end "$XG_OPENBOX_PID"
xg_end "$XG_XVFB_PID"

xg_start_xvfb 3840x2160 || fail "Xvfb with a 3840x2160 screen (xvfb.log)"
xg_start_openbox || fail "openbox to manage the windows on $DISPLAY (openbox.log)"
start_game 2x --scale 2
check_window_size 1440x1080 "with --scale 2"
convert "$XG_DIR/title-1x.ppm" -sample 200% "$XG_DIR/title-1x-doubled.ppm"
same_shots title-1x-doubled title-2x ||
    fail "the 2x title to be the 1x title with every pixel doubled, no blended colours (title-2x.png)"
xg_quit_game

start_game 3x
check_window_size 2160x1620 "on a 3840x2160 screen"
start_playing
xdotool key F11
check_window_size 3840x2160 "after F11"
xg_poll 10 letterboxed ||
    fail "the field 2880 pixels wide between two black bars of 480 (fullscreen.png)"
xdotool key F11
check_window_size 2160x1620 "after F11 again"
xg_quit_game

echo "rockjaw desktop e2e: passed in $((SECONDS - started)) s"
