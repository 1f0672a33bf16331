#!/bin/bash
# The real game on screens of many sizes, in private X servers with openbox
# as the window manager: the window a whole multiple of the field that fits
# the screen (smoothed to 90 % of a screen too small for the field), never
# larger than the screen, even with --scale, its frame and title bar
# included, nor than what a dock leaves; in fullscreen the field at the
# largest whole multiple that fits, centred (a screen too small for the
# field: smoothed to fit).
# Usage: screen_sizes.sh GAME_FOLDER [FAILURE_FOLDER]
set -u -o pipefail
shopt -s nullglob

game_dir=$(realpath "$1")
XG_FAILURES=$(realpath -m "${2:-e2e-sizes-failure}")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-sizes.XXXXXX")
# shellcheck source-path=SCRIPTDIR source=xgame.sh
. "$(dirname "$0")/xgame.sh"
started=$SECONDS
DOCK_PID=""
trap 'xg_end "$DOCK_PID"; xg_finish' EXIT
trap 'exit 1' INT TERM HUP

fail() {
    xg_fail "$@"
}

window_is() {
    [ "$(xg_window_size)" = "$1" ]
}

# The window's frame, decorations and all, inside the screen (or the area
# WxH from its top left corner).
window_on_screen() {
    local screen=$1 frame
    frame=$(xwininfo -frame -id "$XG_WIN" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { print x, y, x + w, y + h }')
    read -r left top right bottom <<<"$frame"
    ((left >= 0 && top >= 0 && right <= ${screen%x*} && bottom <= ${screen#*x}))
}

# The lit part of the screen (the field in a game; the rest is black) is WxH.
field_shown_at() {
    import -window root -depth 8 "$XG_DIR/fullscreen.ppm" &&
        [ "$(convert "$XG_DIR/fullscreen.ppm" -trim -format '%wx%h' info:)" = "$1" ]
}

playing() {
    import -window "$XG_WIN" -depth 8 "$XG_DIR/playing.ppm" &&
        xg_count_lit "$XG_DIR/playing.ppm" -- 20x20+0+0 | grep -qv '^0$'
}

# SCREEN, the window by default, the field in fullscreen, then optionally an
# option and the window it gives.
check_screen() {
    local screen=$1 window=$2 field=$3
    xg_start_xvfb "$screen" || fail "Xvfb with a $screen screen (xvfb.log)"
    xg_start_openbox || fail "openbox to manage the windows on $DISPLAY (openbox.log)"
    xg_start_game "$game_dir"
    xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s on $screen"
    xg_poll 10 window_is "$window" || fail "a window of $window on $screen, got $(xg_window_size)"
    window_on_screen "$screen" || fail "the window inside the $screen screen"
    xdotool windowactivate --sync "$XG_WIN"
    xg_hold_until Return playing || fail "Enter to start a game on $screen (playing.png)"
    xdotool key F11
    xg_poll 10 field_shown_at "$field" ||
        fail "the field shown at $field in fullscreen on $screen (fullscreen.png)"
    xg_quit_game
    if [ $# -gt 3 ]; then
        check_option "$screen" "$screen" "$4" "$5"
    fi
    xg_end "$XG_OPENBOX_PID"
    xg_end "$XG_XVFB_PID"
    XG_OPENBOX_PID="" XG_XVFB_PID=""
}

# With an option, the window WINDOW, all of it within AREA (WxH from the top left).
check_option() {
    local screen=$1 area=$2 option=$3 window=$4
    xg_start_game "$game_dir" "$option"
    xg_find_window || fail "a visible window with $option on $screen"
    xg_poll 10 window_is "$window" ||
        fail "a window of $window with $option on $screen, got $(xg_window_size)"
    window_on_screen "$area" || fail "the window with $option inside $area of the $screen screen"
    xg_quit_game
}

work_area_is() {
    xprop -root _NET_WORKAREA | grep -q "= 0, 0, $1, $2,"
}

# A dock along the bottom that reserves 200 rows (_NET_WM_STRUT): the window
# the game picks, and the one --scale asks for, stay above it.
check_dock() {
    local dock
    xg_start_xvfb 1920x1200 || fail "Xvfb with a 1920x1200 screen (xvfb.log)"
    xg_start_openbox || fail "openbox to manage the windows on $DISPLAY (openbox.log)"
    check_option 1920x1200 1920x1200 --window 1440x1080
    xmessage -name rockjaw-dock -geometry 1920x100+0+1100 dock &
    DOCK_PID=$!
    dock=$(xg_poll 10 xdotool search --onlyvisible --classname rockjaw-dock | head -n 1)
    [ -n "$dock" ] || fail "a dock window"
    xprop -id "$dock" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT 0,0,0,200
    xg_poll 10 work_area_is 1920 1000 || fail "a work area of 1920x1000 above the dock"
    check_option 1920x1200 1920x1000 --window 720x540
    check_option 1920x1200 1920x1000 --scale=2 720x540
    xg_end "$DOCK_PID"
    xg_end "$XG_OPENBOX_PID"
    xg_end "$XG_XVFB_PID"
    DOCK_PID="" XG_OPENBOX_PID="" XG_XVFB_PID=""
}

#            screen    window   fullscreen field  option     window with it
check_screen 2560x1440 1440x1080 1440x1080
check_screen 1920x1080 720x540 1440x1080 "--scale=2" 720x540
check_screen 1366x768 720x540 720x540
check_screen 1280x800 720x540 720x540 "--scale=2" 720x540
check_screen 640x480 576x432 640x480 "--scale=1" 576x432
check_dock

echo "rockjaw screen sizes: passed in $((SECONDS - started)) s"
