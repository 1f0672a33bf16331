# shellcheck shell=bash
# Runs the game in a private Xvfb and drives it with real key presses.
# Sourced by run_e2e.sh and tools/screenshot.sh. The caller sets XG_DIR to an
# empty scratch folder and calls xg_finish when it exits.

XG_GAME_PID=""
XG_XVFB_PID=""
XG_OPENBOX_PID=""
XG_WIN=""

# Every program started here (the X server, openbox, xdotool, ImageMagick, the
# game) keeps what it writes in a home of its own in the scratch folder; Mesa
# looks at XDG_CACHE_HOME only, not at HOME.
mkdir -p "$XG_DIR/home"
export HOME="$XG_DIR/home" XDG_CONFIG_HOME="$XG_DIR/home/.config" \
    XDG_CACHE_HOME="$XG_DIR/home/.cache" XDG_DATA_HOME="$XG_DIR/home/.local/share"

# Runs a command every tenth of a second until it succeeds; gives up after
# the given number of seconds.
xg_poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

xg_display_up() {
    xdpyinfo -display "$1" >/dev/null 2>&1
}

# The display is ours when our Xvfb's number is in its lock file: two servers
# started on one display at once both answer for a moment, but only one wins
# the lock and the other quits.
xg_xvfb_owns() {
    kill -0 "$XG_XVFB_PID" 2>/dev/null &&
        [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")" = "$XG_XVFB_PID" ] &&
        xg_display_up ":$1"
}

xg_xvfb_settled() {
    xg_xvfb_owns "$1" || ! kill -0 "$XG_XVFB_PID" 2>/dev/null
}

# Starts Xvfb on the first free display from :90 and exports DISPLAY; the
# screen is 1024x768 unless a size (WxH) is given. Without -noreset the server
# resets whenever its last client leaves, and refuses whoever comes meanwhile.
# shellcheck disable=SC2120 # the size is optional
xg_start_xvfb() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset >"$XG_DIR/xvfb.log" 2>&1 &
        XG_XVFB_PID=$!
        xg_poll 15 xg_xvfb_settled "$n" || return 1
        if xg_xvfb_owns "$n"; then
            export DISPLAY=":$n"
            # For the suite's check that no server leaves its lock file.
            [ -z "${ROCKJAW_X_DISPLAYS:-}" ] || echo "$n" >>"$ROCKJAW_X_DISPLAYS"
            return 0
        fi
        wait "$XG_XVFB_PID" 2>/dev/null
    done
    return 1
}

# Copies the game folder into the scratch folder and runs it there, with the
# further arguments given, so the high-score file stays out of the build; the
# audio goes to a file.
xg_start_game() {
    [ -e "$XG_DIR/game" ] || cp -r "$1" "$XG_DIR/game"
    # Each start with settings of its own, none saved by an earlier one or the user.
    local config
    config=$(mktemp -d "$XG_DIR/config.XXXXXX")
    (cd "$XG_DIR/game" &&
        XDG_CONFIG_HOME=$config SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
            SDL_DISKAUDIOFILE="$XG_DIR/audio.raw" exec ./rockjaw "${@:2}" >"$XG_DIR/game.log" 2>&1) &
    XG_GAME_PID=$!
}

# Starts openbox as the window manager: fullscreen and focus changes need one.
# It is ready once it names its theme on the root window, at the end of its
# start-up: a window mapped earlier, once it had claimed the screen
# (_NET_SUPPORTING_WM_CHECK) but while it was still loading its theme (seconds
# on a fresh, busy system), was never managed, and the game waited for ever for
# its window to show.
xg_start_openbox() {
    openbox --sm-disable >"$XG_DIR/openbox.log" 2>&1 &
    XG_OPENBOX_PID=$!
    xg_poll 30 eval 'xprop -root _OB_THEME | grep -q "="'
}

# The game window's size as WxH.
xg_window_size() {
    xwininfo -id "$XG_WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

xg_game_running() {
    kill -0 "$XG_GAME_PID" 2>/dev/null
}

# xdotool's search dies when a window it lists vanishes before it looks at
# it, as SDL's short-lived helper windows do during start-up: search again.
xg_search_window() {
    XG_WIN=$(timeout 5 xdotool search --sync --onlyvisible --name '^Rockjaw$' 2>/dev/null | head -n 1)
    [ -n "$XG_WIN" ]
}

# Waits for the game's window and gives it the keyboard; without a window
# manager only an explicit input focus makes the keys reach it.
xg_find_window() {
    xg_poll 20 xg_search_window && xdotool windowfocus --sync "$XG_WIN"
}

# Saves the window's picture in the format the file name's extension says.
xg_shot() {
    import -window "$XG_WIN" -depth 8 "$1"
}

# The game reads keys by state once a frame, so a quick tap can fall between
# two frames: hold the key until the command given says it took effect.
xg_hold_until() {
    local key=$1 result=0
    shift
    xdotool keydown "$key"
    xg_poll 15 "$@" || result=1
    xdotool keyup "$key"
    return $result
}

# Prints, one line per region (WxH+X+Y), how many of its pixels are not black
# in the picture that the ImageMagick arguments before "--" make.
xg_count_lit() {
    local source=() crops=() region
    while [ "$1" != -- ]; do
        source+=("$1")
        shift
    done
    shift
    for region in "$@"; do
        crops+=('(' mpr:lit -crop "$region" +repage ')')
    done
    convert "${source[@]}" -fill white +opaque black -write mpr:lit +delete "${crops[@]}" \
        -format '%[fx:round(mean*w*h)]\n' info:
}

# Prints, one line per region, how many pixels of a screenshot differ there
# from the game's background picture.
xg_off_background() {
    local shot=$1
    shift
    xg_count_lit "$shot" "bmp:$XG_DIR/game/data/BKG.dat" -compose difference -composite -- "$@"
}

# The box a bitmap text drawn at (x, y) with n characters can cover: the
# first 16-pixel glyph starts at x + 9 and each further one 9 pixels on.
xg_text_box() {
    echo "$((9 * $3 + 7))x16+$(($1 + 9))+$2"
}

# Says what was expected, keeps the screenshots (as PNG) and the logs in
# $XG_FAILURES, shows what the game said, and ends the test.
xg_fail() {
    local shot
    echo "FAIL: expected $*" >&2
    rm -rf "$XG_FAILURES"
    mkdir -p "$XG_FAILURES"
    for shot in "$XG_DIR"/*.ppm; do
        [ -e "$shot" ] && convert "$shot" "$XG_FAILURES/$(basename "${shot%.ppm}").png"
    done
    cp "$XG_DIR"/*.log "$XG_FAILURES"/ 2>/dev/null
    echo "Screenshots and logs are in $XG_FAILURES; the game said:" >&2
    [ ! -e "$XG_DIR/game.log" ] || cat "$XG_DIR/game.log" >&2
    exit 1
}

# Presses Esc and waits for the game to end by itself with status 0.
xg_quit_game() {
    local status
    xdotool key Escape
    xg_poll 10 eval '! xg_game_running' || xg_fail "Esc to end the game within 10 s"
    wait "$XG_GAME_PID"
    status=$?
    XG_GAME_PID=""
    ((status == 0)) || xg_fail "exit status 0 after Esc, got $status"
}

# Ends a process we started; one that does not end within ten seconds (a game
# still waiting for its window, which SDL's SIGTERM reaches only in the frame
# loop) is killed.
xg_end() {
    if [ -n "$1" ] && kill "$1" 2>/dev/null; then
        xg_poll 10 eval "! kill -0 $1 2>/dev/null" || kill -9 "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
}

# Ends the game, openbox and Xvfb, if still running, and removes the scratch
# folder.
xg_finish() {
    xg_end "$XG_GAME_PID"
    xg_end "$XG_OPENBOX_PID"
    xg_end "$XG_XVFB_PID"
    rm -rf "$XG_DIR"
}
