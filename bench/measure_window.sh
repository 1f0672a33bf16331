#!/bin/bash
# Runs the real game in virtual X displays (Xvfb: software OpenGL through
# Mesa's llvmpipe, as on a machine without a GPU) and prints the frames per
# second it holds and the processor time it takes on the playing screen, at
# 1x, 2x and 3x the field in a window and in fullscreen on a 1920x1080 screen
# with openbox as the window manager. Nobody plays, so an early enemy may end
# the game: the game-over screen costs the same. Machines shared with other
# work give noisy figures, so each round measures every case once and each
# case is compared with 1x of the same round. The preloaded fps_probe counts
# the flips. Run by hand, from anywhere:
#
#     bench/measure_window.sh [build folder [rounds [seconds]]]   (build, 3, 6)
#
# The game's own environment passes through, e.g. SDL_RENDER_DRIVER=software.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
rounds="${2:-3}"
seconds="${3:-6}"
probe="$build/bench/fps_probe.so"
for needed in "$build/game/rockjaw" "$probe"; do
    [ -e "$needed" ] || {
        echo "measure_window: $needed is missing: ./scripts/build.sh test builds it (build.sh play leaves out the benchmark's probe)" >&2
        exit 1
    }
done

scratch="$(mktemp -d /tmp/rockjaw-window-XXXXXX)"
servers=()
game=""
window=""
display=""
game_ended() {
    for _ in $(seq 30); do
        kill -0 "$game" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
# The game goes first, asked as a player would ask it: without its X server it
# would not get to quit.
end_game() {
    if [ -n "$game" ]; then
        [ -n "$window" ] && DISPLAY="$display" xdotool windowfocus "$window" key Escape 2>/dev/null
        game_ended || { kill "$game"; game_ended; } || kill -9 "$game"
        wait "$game" 2>/dev/null || true
    fi
    game=""
    window=""
}
finish() {
    set +e
    end_game
    [ "${#servers[@]}" -eq 0 ] || kill "${servers[@]}"
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT

# Starts Xvfb on a free display of its choosing, with the screen size given,
# and sets the variable named to the display's name.
start_xvfb() {
    local fifo="$scratch/display-$1" number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$fifo" >"$scratch/xvfb-$1.log" 2>&1 &
    servers+=($!)
    read -r number <"$fifo"
    printf -v "$2" ':%s' "$number"
}
windows_display=""
fullscreen_display=""
start_xvfb 3840x2160 windows_display
start_xvfb 1920x1080 fullscreen_display
DISPLAY="$fullscreen_display" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
servers+=($!)
for _ in $(seq 100); do
    # Ready once it names its theme, at the end of its start-up (xgame.sh says why).
    DISPLAY="$fullscreen_display" xprop -root _OB_THEME 2>/dev/null | grep -q "=" && break
    sleep 0.1
done

# A copy of the game folder, so that a high score stays out of the build.
cp -r "$build/game" "$scratch/game"
# Today's game can be measured too: it has no --fullscreen.
fullscreen_option=""
if grep -qa -- --fullscreen "$scratch/game/rockjaw"; then
    fullscreen_option="--fullscreen"
fi
ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of the whole process, in clock ticks; the name holds no space.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$game/stat"
}

# Starts the game on the playing screen: the display, "scale" or
# "fullscreen", the scale and sdl12-compat's scale method.
start_game() {
    local scaling="$3" option=()
    display="$1"
    [ "$2" = fullscreen ] && option=("$fullscreen_option") && scaling=1
    (cd "$scratch/game" && DISPLAY="$display" SDL_AUDIODRIVER=dummy LD_PRELOAD="$probe" \
        SDL12COMPAT_WINDOW_SCALING="$scaling" SDL12COMPAT_SCALE_METHOD="$4" \
        exec ./rockjaw "${option[@]}" 2>"$scratch/probe.log") &
    game=$!
    window="$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name '^Rockjaw$' | head -n 1)"
    # Held for a few frames: the game reads the key's state, not its events.
    DISPLAY="$display" xdotool windowactivate --sync "$window" 2>/dev/null ||
        DISPLAY="$display" xdotool windowfocus --sync "$window"
    DISPLAY="$display" xdotool keydown Return sleep 0.2 keyup Return
    sleep 2 # past start-up, the first game started
}

# Prints "fps cpu" for the next $seconds seconds of the running game.
measure() {
    local ticks_before ticks_after start end lines_before
    lines_before="$(wc -l <"$scratch/probe.log")"
    ticks_before="$(cpu_ticks)"
    start="$(date +%s.%N)"
    sleep "$seconds"
    ticks_after="$(cpu_ticks)"
    end="$(date +%s.%N)"
    tail -n +"$((lines_before + 2))" "$scratch/probe.log" | awk -v ticks="$((ticks_after - ticks_before))" \
        -v hz="$ticks_per_second" -v start="$start" -v end="$end" '
        /^fps_probe:/ { split($2, pair, "="); fps += pair[2]; n++ }
        END { printf "%.1f %.1f\n", n ? fps / n : 0, 100 * ticks / hz / (end - start) }'
}

# Label, kind, scale, scale method; nearest is what the game asks for, linear
# is sdl12-compat's own.
cases=("1x:scale:1:nearest" "2x:scale:2:nearest" "2x linear:scale:2:linear" "3x:scale:3:nearest")
[ -n "$fullscreen_option" ] && cases+=("fullscreen 1920x1080:fullscreen:1:nearest")
results="$scratch/results"
for round in $(seq "$rounds"); do
    for case in "${cases[@]}"; do
        IFS=: read -r label kind scaling method <<<"$case"
        target="$windows_display"
        [ "$kind" = fullscreen ] && target="$fullscreen_display"
        start_game "$target" "$kind" "$scaling" "$method"
        read -r fps cpu < <(measure)
        end_game
        echo "$round|$label|$fps|$cpu" >>"$results"
        printf 'round %d  %-22s %5.1f frames/s  CPU %5.1f %% of one core\n' "$round" "$label:" "$fps" "$cpu"
    done
done

echo
echo "Mean of $rounds rounds of $seconds s; CPU against 1x in the same round, and per frame drawn"
echo "(the steadier figure when other work slows the frames):"
awk -F'|' '
    $2 == "1x" { base[$1] = $4 }
    {
        if (!($2 in order)) { order[$2] = ++count; line[count] = $2 }
        fps[$2] += $3; cpu[$2] += $4; ratio[$2] += $4 / base[$1]; n[$2]++
        if ($3 > 0) { perFrame[$2] += 10 * $4 / $3; framed[$2]++ }
    }
    END {
        printf "%-22s %9s %11s %8s %13s\n", "case", "frames/s", "CPU % core", "x of 1x", "CPU ms/frame"
        for (i = 1; i <= count; i++) {
            label = line[i]
            printf "%-22s %9.1f %11.1f %8.2f %13.2f\n", label, fps[label] / n[label], cpu[label] / n[label],
                ratio[label] / n[label], framed[label] ? perFrame[label] / framed[label] : 0
        }
    }' "$results"
