#!/bin/bash
# Installs the game into a temporary prefix and checks every file's place;
# then plays the installed program in a private X server with real keys, from
# /, as a user made for the test: the title, a game scored above 0, the high
# score in that user's ~/.local/share/rockjaw, nothing written into the
# installed tree, and the high score in the HUD at the next start.
# Usage: install_play.sh BUILD_FOLDER [FAILURE_FOLDER]
set -u -o pipefail
shopt -s nullglob

here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
XG_FAILURES=$(realpath -m "${2:-install-failure}")
XG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-install.XXXXXX")
chmod 755 "$XG_DIR" # the player reaches the installed tree through it
# shellcheck source-path=SCRIPTDIR source=../e2e/xgame.sh
. "$here/../e2e/xgame.sh"
prefix=$XG_DIR/prefix
player_home=$XG_DIR/home
player=""
started=$SECONDS

finish() {
    xg_end "$XG_GAME_PID"
    XG_GAME_PID=""
    [ -z "$player" ] || userdel "$player" 2>/dev/null
    xg_finish
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

fail() {
    xg_fail "$@"
}

check_layout() {
    local found icon size
    cmake --install "$build" --prefix "$prefix" >"$XG_DIR/install.log" 2>&1 ||
        fail "cmake --install to succeed (install.log)"
    found=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$found" = "$(cat "$here/layout.txt")" ] ||
        fail "exactly the files of layout.txt installed; the difference:" \
            "$(diff <(echo "$found") "$here/layout.txt")"
    [ -x "$prefix/games/rockjaw" ] || fail "an executable games/rockjaw"
    for icon in "$prefix"/share/icons/hicolor/*/apps/rockjaw.png; do
        size=$(identify -format '%wx%h' "$icon")
        [[ $icon == */$size/apps/* ]] || fail "$icon to measure as its folder says, not $size"
        # A rounded tile: see-through at the corner, solid in the middle.
        [ "$(convert "$icon" -format '%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]' info:)" = "0 1" ] ||
            fail "$icon see-through at its corner and solid in its middle"
    done
}

# Every file of the installed tree with its size and time of change.
tree_state() {
    find "$prefix" -printf '%P %s %C@\n' | LC_ALL=C sort
}

# Players of runs that died before they could remove them: named
# rockjaw-test-PID (as the unit tests name theirs), their PID gone.
remove_left_over_players() {
    local name
    while IFS=: read -r name _; do
        [[ $name =~ ^rockjaw-test-([0-9]+)$ ]] || continue
        kill -0 "${BASH_REMATCH[1]}" 2>/dev/null || userdel "$name" 2>/dev/null
    done < <(getent passwd)
}

# The player: a user of our own when we are root (as in CI), else the caller.
make_player() {
    mkdir -p "$player_home"
    if (($(id -u) != 0)); then
        return
    fi
    remove_left_over_players
    player=rockjaw-test-$$
    useradd --no-create-home --home-dir "$player_home" --shell /usr/sbin/nologin \
        --user-group "$player" || fail "useradd to make the player $player"
    chown "$player:" "$player_home"
}

# Starts the installed program from / as the player, with a clean
# environment; XG_GAME_PID is the game itself.
start_installed_game() {
    local as_player=()
    [ -z "$player" ] || as_player=(setpriv --reuid "$player" --regid "$player" --init-groups --)
    # Mesa keeps its shader cache under XDG_CACHE_HOME, else under the
    # account's home whatever HOME says.
    (cd / && exec env -i HOME="$player_home" XDG_CACHE_HOME="$player_home/.cache" PATH=/usr/bin:/bin \
        DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "${as_player[@]}" "$prefix/games/rockjaw" \
        >"$XG_DIR/game-$1.log" 2>&1) &
    XG_GAME_PID=$!
    xg_find_window || fail "a visible window named \"Rockjaw\" within 20 s (game-$1.log)"
}

shot() {
    xg_shot "$XG_DIR/$1.ppm"
}

counts=()

off_background() {
    mapfile -t counts < <(xg_off_background "$XG_DIR/$1.ppm" "${@:2}")
    ((${#counts[@]} == $# - 1))
}

HELP_LINE=$(xg_text_box 100 460 22)
SCORE_LABEL=$(xg_text_box 600 0 6)
SCORE=$(xg_text_box 650 20 5)
HIGH_SCORE=$(xg_text_box 650 60 5)
GAME_OVER_TEXT=$(xg_text_box 300 50 10)
FIELD=720x540+0+0

title_shown() {
    shot "title-$1" && mapfile -t counts < <(xg_count_lit "$XG_DIR/title-$1.ppm" -- "$HELP_LINE") &&
        ((counts[0] > 0))
}

# Pixels off the background picture in the field, the score label, the score,
# the high score and the game-over text.
playing_shown() {
    shot "$1" && off_background "$1" $FIELD "$SCORE_LABEL" "$SCORE" "$HIGH_SCORE" "$GAME_OVER_TEXT" &&
        ((counts[0] < 720 * 540 / 4 && counts[1] > 0 && counts[4] == 0))
}

game_over_shown() {
    shot game-over && off_background game-over "$GAME_OVER_TEXT" && ((counts[0] > 20))
}

# The score drawn with more pixels than the 0 the game started with.
scored_or_over() {
    playing_shown scoring && ((counts[2] > score_at_start)) && return
    game_over_shown
}

start_game() {
    xg_hold_until Return playing_shown "$1" ||
        fail "Enter to start a game: the field, the score and no game-over text ($1.png; ${counts[*]})"
}

# Holds Q and Z while the player stands clear of the top and bottom rows,
# until an enemy is squashed; then the middle row crushes the player, and the
# game-over screen saves the score. An enemy may reach the player before any
# squash: the next game is tried then.
play_to_a_score() {
    local game
    for game in 1 2 3; do
        start_game playing
        score_at_start=${counts[2]}
        high_score_at_start=${counts[3]}
        xdotool keydown q keydown z
        xg_poll 30 scored_or_over
        xdotool keyup q keyup z
        game_over_shown || xg_hold_until a game_over_shown ||
            fail "holding A to crush the player (game-over.png)"
        xg_poll 3 stored_score && return
        echo "Game $game ended before a squash; playing again." >&2
    done
    fail "a squashed enemy within three games (scoring.png, game-over.png)"
}

stored_score() {
    local file=$player_home/.local/share/rockjaw/GameEngine.dat
    [ -f "$file" ] && score=$(cat "$file") && [[ $score =~ ^[1-9][0-9]*$ ]]
}

check_layout
before=$(tree_state)
make_player
xg_start_xvfb || fail "Xvfb to start on a free display from :90 (xvfb.log)"
# The off-background counts compare with the installed ground picture.
ln -s "$prefix/share/games/rockjaw" "$XG_DIR/game"

start_installed_game first
xg_poll 15 title_shown first || fail "the title screen's help lines (title-first.png)"
play_to_a_score
[ -z "$player" ] || [ "$(stat -c %U "$player_home/.local/share/rockjaw/GameEngine.dat")" = "$player" ] ||
    fail "the high-score file to belong to $player"
xg_quit_game
[ "$(tree_state)" = "$before" ] ||
    fail "the installed tree untouched; the difference:" "$(diff <(echo "$before") <(tree_state))"

start_installed_game second
xg_poll 15 title_shown second || fail "the title screen's help lines (title-second.png)"
start_game second
((counts[3] > high_score_at_start)) ||
    fail "the stored high score $score in the HUD at the next start (second.png; lit pixels" \
        "${counts[3]}, against ${high_score_at_start} for 0)"
xg_quit_game

echo "rockjaw install: $(wc -l <"$here/layout.txt") files in place; high score $score kept in" \
    "the player's .local/share/rockjaw; passed in $((SECONDS - started)) s"
