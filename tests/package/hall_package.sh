#!/bin/bash
# The hall's Debian package, made from the build folder with the browser
# build the suite published, as an operator gets it: lintian clean, its
# files, conffile and computed dependencies (none of SDL, ALSA or X11), its
# manual page; installed with dpkg into a throwaway root, where its scripts
# enable the unit as debhelper's would, systemd-analyze verifies the unit
# and scores its sandbox, and every system call the installed program makes
# while it serves and proves a run, and as a checker, passes the unit's
# filter; removed, its runs stay; purged, they go.
# Usage: hall_package.sh SOURCE_FOLDER BUILD_FOLDER VERSION WEB_PUBLISHED
set -u -o pipefail

source=$(realpath "$1")
build=$(realpath "$2")
version=$3
web=$(realpath "$4")
here=$source/tests/package
# The unit's exposure as systemd-analyze security scores it (README gives
# it): a sandbox loosened scores higher.
most_exposure=1.2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-hall-package.XXXXXX")
root=$scratch/root
hall_pid=""

# The scratch folder stays when the test fails, with the traces and logs.
finish() {
    local status=$?
    [ -z "$hall_pid" ] || stop_hall
    if ((status == 0)); then
        rm -rf "$scratch"
    else
        echo "the package, the root and the logs are left in $scratch" >&2
    fi
}
trap finish EXIT

fail() {
    echo "FAIL: expected $*" >&2
    exit 1
}

make_package() {
    cpack --config "$build/CPackHallConfig.cmake" -B "$scratch" \
        -D "CPACK_INSTALLED_DIRECTORIES=$web;usr/share/rockjaw-hall/web" >"$scratch/cpack.log" 2>&1 ||
        fail "cpack to make the hall's package: $(cat "$scratch/cpack.log")"
    deb=$scratch/rockjaw-hall_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "$(basename "$deb"), got: $(ls "$scratch")"
    # lintian leaves temporary files of its own in TMPDIR: in the scratch folder.
    TMPDIR=$scratch lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
        fail "lintian to find no error or warning: $(grep -v '^running with root' "$scratch/lintian.log")"
}

check_contents() {
    local listing files depends
    listing=$(dpkg-deb -c "$deb")
    files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sed 's|^\./||' |
        grep -v '^usr/share/rockjaw-hall/web/' | LC_ALL=C sort)
    [ "$files" = "$(cat "$here/hall_layout.txt")" ] ||
        fail "the files of hall_layout.txt besides the browser build; the difference:" \
            "$(diff <(echo "$files") "$here/hall_layout.txt")"
    grep -q '^-rw------- root/root .* \./etc/rockjaw-hall\.env$' <<<"$listing" ||
        fail "/etc/rockjaw-hall.env root's alone (0600)"
    [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/rockjaw-hall.env ] ||
        fail "/etc/rockjaw-hall.env as the one conffile"
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q libsqlite3 <<<"$depends" || fail "dependencies from dpkg-shlibdeps, got: $depends"
    ! grep -Eiq 'sdl|asound|libx11' <<<"$depends" || fail "no SDL, ALSA or X11 among: $depends"
    if ! groff -man -ww -z "$source/dist/rockjaw-hall.8" >"$scratch/groff.log" 2>&1 ||
        [ -s "$scratch/groff.log" ]; then
        fail "a clean manual page: $(cat "$scratch/groff.log")"
    fi
    shellcheck -s sh "$source"/dist/hall/{postinst,prerm,postrm} >&2 ||
        fail "the maintainer scripts shellcheck clean"
}

# dpkg into the root, its scripts run outside it with DPKG_ROOT set, as
# --force-script-chrootless does; the root has no packages the hall's
# depend on, the system has them.
root_dpkg() {
    local as_user=()
    (($(id -u) == 0)) || as_user=(--force-not-root)
    dpkg --root="$root" --force-script-chrootless --force-depends "${as_user[@]}" \
        --log="$scratch/dpkg.log" "$@" >>"$scratch/dpkg-output.log" 2>&1 ||
        fail "dpkg $* into the root: $(cat "$scratch/dpkg-output.log")"
}

install_into_root() {
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    root_dpkg --install "$deb"
    diff -r "$web" "$root/usr/share/rockjaw-hall/web" >"$scratch/web.diff" ||
        fail "the browser build installed as published: $(head "$scratch/web.diff")"
    [ -L "$root/etc/systemd/system/multi-user.target.wants/rockjaw-hall.service" ] ||
        fail "the unit enabled at install"
}

# The unit against the root: the system's own units beside it, for the
# targets it names.
check_unit() {
    cp -an /lib/systemd/system/. "$root/lib/systemd/system/"
    if ! systemd-analyze verify --root="$root" --man=no rockjaw-hall.service >"$scratch/verify.log" 2>&1 ||
        [ -s "$scratch/verify.log" ]; then
        fail "systemd-analyze verify clean: $(cat "$scratch/verify.log")"
    fi
    systemd-analyze security --offline=true --root="$root" --no-pager rockjaw-hall.service \
        >"$scratch/security.log" 2>&1
    score=$(sed -n 's/.*Overall exposure level for rockjaw-hall.service: \([0-9.]*\).*/\1/p' \
        "$scratch/security.log")
    if [ -z "$score" ] || ! awk -v score="$score" -v most="$most_exposure" 'BEGIN { exit !(score <= most) }'; then
        fail "an exposure of at most $most_exposure, got ${score:-none}:" "$(grep '✗' "$scratch/security.log")"
    fi
}

# The system calls a filter entry names: a group's, through its groups.
declare -A group_calls=()
calls_of() {
    local entry=$1 line
    [[ $entry == @* ]] || {
        echo "$entry"
        return
    }
    if [ -z "${group_calls[$entry]+set}" ]; then
        group_calls[$entry]=$(systemd-analyze syscall-filter --no-pager "$entry" |
            sed -n 's/^    \([@a-z0-9_]\)/\1/p' | while read -r line; do calls_of "$line"; done)
    fi
    echo "${group_calls[$entry]}"
}

# What the unit's SystemCallFilter lines let through, in their order: the
# first is the allow list, a line with ~ takes calls out, any other puts
# them in.
declare -A allowed=()
read_filter() {
    local line entry call taking
    while read -r line; do
        taking=1
        if [[ $line == "~"* ]]; then
            taking=0
            line=${line#\~}
        fi
        for entry in $line; do
            for call in $(calls_of "$entry"); do
                if ((taking)); then allowed[$call]=1; else unset "allowed[$call]"; fi
            done
        done
    done < <(sed -n 's/^SystemCallFilter=//p' "$root/lib/systemd/system/rockjaw-hall.service")
    ((${#allowed[@]} > 0)) || fail "a system-call filter in the unit"
}

# GETs a path of the hall started below; prints the body.
hall_get() {
    curl -sS --fail --max-time 30 "${@:2}" "http://127.0.0.1:$port$1"
}

# As the service runs it: never as root (SQLite, as root, hands its files to
# their folder's owner with fchown, which the unit's filter refuses).
as_service=()
if (($(id -u) == 0)); then
    as_service=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chmod 755 "$scratch"
fi

# The installed program, from the root, traced with its checkers: it serves
# the installed browser build, answers /healthz and proves a run.
serve_from_root() {
    local deadline=$((SECONDS + 60)) answer
    mkdir -p "$scratch/data"
    [ ${#as_service[@]} -eq 0 ] || chown nobody:nogroup "$scratch/data"
    : >"$scratch/hall.log"
    strace -f -qq -o "$scratch/calls.trace" "${as_service[@]}" "$root/usr/sbin/rockjaw-hall" --port 0 \
        --data "$scratch/data" --web "$root/usr/share/rockjaw-hall/web" >"$scratch/hall.log" 2>&1 &
    hall_pid=$!
    until port=$(sed -n 's|.*serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$scratch/hall.log") &&
        [ -n "$port" ]; do
        kill -0 "$hall_pid" 2>/dev/null || fail "the installed hall to serve: $(cat "$scratch/hall.log")"
        ((SECONDS < deadline)) || fail "the installed hall serving within 60 s"
        sleep 0.1
    done
    hall_get /healthz >/dev/null || fail "/healthz answered 200"
    cmp -s <(hall_get /play/) "$root/usr/share/rockjaw-hall/web/index.html" ||
        fail "/play/ to serve the installed index.html"
    cmp -s <(hall_get /play/rockjaw.wasm -H 'Accept-Encoding: br') \
        "$root/usr/share/rockjaw-hall/web/rockjaw.wasm.br" ||
        fail "/play/rockjaw.wasm sent as its Brotli copy"
    answer=$(curl -sS --max-time 60 -w ' %{http_code}' -H 'Content-Type: application/octet-stream' \
        --data-binary "@$source/tests/replays/one-minute.rjr" 'http://127.0.0.1:'"$port"'/api/runs?name=Packaged')
    [[ $answer == *' 201' ]] || fail "a run proved by the installed hall's checkers, got: $answer"
    stop_hall
}

# strace holds off the signals it is sent: the hall itself, the first
# process of the trace, is stopped.
stop_hall() {
    kill "$(sed -n '1s/^\([0-9]*\) .*/\1/p' "$scratch/calls.trace")" 2>/dev/null
    wait "$hall_pid"
    hall_pid=""
}

# A checker started from the installed program on a run, traced: the
# request is the replay's length (4 bytes, little-endian), then its bytes.
check_from_root() {
    local replay=$source/tests/replays/one-minute.rjr answer
    answer=$({ perl -e 'print pack "V", -s shift' "$replay" && cat "$replay"; } |
        strace -f -qq -o "$scratch/checker.trace" "${as_service[@]}" "$root/usr/sbin/rockjaw-hall" --checker)
    [[ $answer == proved* ]] || fail "the installed checker to prove the run, got: $answer"
}

check_calls() {
    local unlisted trace
    # The hall's calls and its checkers' (strace follows the forks).
    made=$({
        # From the program's start: setpriv's own calls come before.
        for trace in "$scratch/calls.trace" "$scratch/checker.trace"; do
            sed -n '\|execve(".*/usr/sbin/rockjaw-hall"|,$ s/^[0-9]\+ \+\([a-z0-9_]\+\)(.*/\1/p' "$trace"
        done
    } | sort -u)
    grep -qx setpriority <<<"$made" || fail "the hall's checkers to be traced (their setpriority)"
    read_filter
    unlisted=$(while read -r call; do [ -n "${allowed[$call]+set}" ] || echo "$call"; done <<<"$made")
    [ -z "$unlisted" ] || fail "every call the hall made allowed by the unit's filter, not: ${unlisted//$'\n'/ }"
}

remove_and_purge() {
    mkdir -p "$root/var/lib/private/rockjaw-hall"
    echo runs >"$root/var/lib/private/rockjaw-hall/hall.sqlite3"
    ln -s private/rockjaw-hall "$root/var/lib/rockjaw-hall"
    root_dpkg --remove rockjaw-hall
    if [ -e "$root/usr/sbin/rockjaw-hall" ] || [ ! -f "$root/etc/rockjaw-hall.env" ] ||
        [ ! -f "$root/var/lib/rockjaw-hall/hall.sqlite3" ]; then
        fail "a removal to take the program and keep the settings and the runs"
    fi
    root_dpkg --purge rockjaw-hall
    if [ -e "$root/etc/rockjaw-hall.env" ] || [ -e "$root/var/lib/private/rockjaw-hall" ] ||
        [ -L "$root/var/lib/rockjaw-hall" ] ||
        [ -L "$root/etc/systemd/system/multi-user.target.wants/rockjaw-hall.service" ]; then
        fail "a purge to take the settings, the runs and the unit's link"
    fi
}

make_package
check_contents
install_into_root
check_unit
serve_from_root
check_from_root
check_calls
remove_and_purge
echo "rockjaw-hall package: $(basename "$deb"), lintian clean, exposure $score;" \
    "$(wc -l <<<"$made") system calls traced, all in the unit's filter; removed and purged"
