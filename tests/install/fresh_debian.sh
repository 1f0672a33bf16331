#!/bin/bash
# The whole suite as a newcomer meets it: ./scripts/test.sh run in a fresh
# minimal Debian 12 (debootstrap --variant=minbase) in FOLDER, whose / is no
# mount point, as in pbuilder or sbuild; as root, or as a user with sudo
# (`user`). It prints the run's time and status, and the disk space the
# set-up took: all of it (du) and, by Debian's own sizes, what playing, the
# tests and the browser tests each add; and it fails when the run enabled a
# unit or an init script, left PostgreSQL a cluster of its own, or left
# anything in the home outside the project. Run by hand, as root, on a machine
# that reaches Debian's archive; FOLDER is removed afterwards, and ctest's
# logs of a failed run are kept beside it (FOLDER-build.log, ...).
# Usage: tests/install/fresh_debian.sh FOLDER root|user
set -eu -o pipefail

source=$(cd "$(dirname "$0")/../.." && pwd)
root=$(realpath -m "$1")
who=$2
lists=$source/scripts
player=newcomer
mounted=()

finish() {
    local mount
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        mount=${mounted[i]}
        umount "$mount" 2>/dev/null || umount -l "$mount"
    done
    # Never into a mount left behind (the machine's /dev).
    if findmnt -R "$root" >/dev/null; then
        echo "still mounted under $root; not removed" >&2
    else
        rm -rf --one-file-system "$root"
    fi
}
trap finish EXIT

case "$who" in
root) home=/root ;;
user) home=/home/$player ;;
*)
    echo "usage: $0 FOLDER root|user" >&2
    exit 2
    ;;
esac
[ ! -e "$root" ] || {
    echo "$root is there already: give a folder to make" >&2
    exit 1
}

in_root() {
    chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 NODE_EXTRA_CA_CERTS=/etc/local-authorities.pem "$@"
}

mount_into() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}

used() {
    du -sxm "$root" | cut -f1
}

# The packages apt would add for these lists, beside those given.
packages_for() {
    local known=$1
    shift
    # shellcheck disable=SC2046
    in_root apt-get install -s --no-install-recommends $(cat "$@") | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | sort |
        comm -23 - <(echo "$known" | tr ' ' '\n' | sort)
}

# What the packages take installed, in MB, by their own Installed-Size.
installed_mb() {
    [ -n "$1" ] || {
        echo 0
        return
    }
    # shellcheck disable=SC2016,SC2086 # dpkg's field; one word a package
    in_root dpkg-query -W -f='${Installed-Size}\n' $1 | awk '{ kb += $1 } END { printf "%d", kb / 1024 }'
}

debootstrap --variant=minbase bookworm "$root" >"$root.log" 2>&1 || {
    cat "$root.log" >&2
    exit 1
}
rm -f "$root.log"
mount_into proc /proc -t proc
mount_into sysfs /sys -t sysfs
mount_into /dev /dev --bind
mount_into /dev/pts /dev/pts --bind
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine adds to Debian's (a proxy's that
# signs what it passes), so the fresh system reaches the network as this one
# does; node is told of them too, as it keeps a list of its own.
mkdir -p "$root/usr/local/share/ca-certificates"
cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
cat "$root"/usr/local/share/ca-certificates/*.crt >"$root/etc/local-authorities.pem" 2>/dev/null || true
if [ "$who" = user ]; then
    in_root apt-get install -y -q --no-install-recommends sudo >/dev/null
    in_root useradd -m -s /bin/bash "$player"
    echo "$player ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$player"
fi
git -C "$source" archive --prefix=rockjaw/ HEAD | tar -x -C "$root$home"
[ "$who" = root ] || chroot "$root" chown -R "$player:$player" "$home/rockjaw"

# What the set-up will add, reckoned before it runs.
in_root apt-get update -q >/dev/null
# shellcheck disable=SC2016 # dpkg's field
base=$(in_root dpkg-query -W -f='${Package}\n')
printf '%s\n' nodejs npm >"$root/tmp/browser-extra.txt"
grep -vxE 'emscripten|chromium' "$lists/packages-test.txt" >"$root/tmp/tests-without-browser.txt"
play=$(packages_for "$base" "$lists/packages-play.txt")
tests=$(packages_for "$base $play" "$lists/packages-play.txt" "$root/tmp/tests-without-browser.txt")
web=$(packages_for "$base $play $tests" "$lists/packages-play.txt" "$lists/packages-test.txt" \
    "$root/tmp/browser-extra.txt")
emscripten=$(packages_for "$base $play" "$lists/packages-play.txt" "$lists/packages-web.txt")
before=$(used)

# What starts at boot (systemd's links to units, the start links of init
# scripts), and what the home holds beside the project.
boot_links() {
    in_root find /etc/systemd/system /etc/rc2.d /etc/rc3.d /etc/rc4.d /etc/rc5.d -type l \
        \( -path '/etc/systemd/*' -o -name 'S*' \) 2>/dev/null | sort
}
home_files() {
    in_root find "$home" -mindepth 1 -path "$home/rockjaw" -prune -o -print | sort
}

# A command in the project's folder as the newcomer: root, or the user.
as_newcomer() {
    if [ "$who" = root ]; then
        in_root sh -c "cd $home/rockjaw && $1"
    else
        chroot --userspec="$player:$player" "$root" env -i HOME="$home" USER="$player" LANG=C.UTF-8 \
            NODE_EXTRA_CA_CERTS=/etc/local-authorities.pem PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
            sh -c "cd ~/rockjaw && $1"
    fi
}

# The set-up test.sh runs first, on its own, so that the home is looked at
# after what the packages' own scripts put there (systemd's makes /root/.ssh).
boot_before=$(boot_links)
started=$SECONDS
status=0
as_newcomer "./scripts/setup.sh test" || status=$?
home_before=$(home_files)
[ "$status" -ne 0 ] || as_newcomer ./scripts/test.sh || status=$?
took=$((SECONDS - started))
after=$(used)
leftovers=0
enabled=$(comm -13 <(echo "$boot_before") <(boot_links))
[ -z "$enabled" ] || {
    echo "enabled by the run, to start at boot:" "${enabled//$'\n'/ }"
    leftovers=1
}
clusters=$(in_root sh -c 'ls -d /etc/postgresql/*/* 2>/dev/null' || true)
[ -z "$clusters" ] || {
    echo "PostgreSQL clusters the run left:" "${clusters//$'\n'/ }"
    leftovers=1
}
left=$(comm -13 <(echo "$home_before") <(home_files))
[ -z "$left" ] || {
    echo "left in $home outside the project:" "${left//$'\n'/ }"
    leftovers=1
}
if [ "$status" -ne 0 ]; then
    for log in "$root$home"/rockjaw/build*/Testing/Temporary/LastTest.log; do
        [ ! -e "$log" ] || cp "$log" "$root-$(basename "$(dirname "$(dirname "$(dirname "$log")")")").log"
    done
fi
source_mb=$(du -sxm "$root$home/rockjaw" | cut -f1)
echo "fresh Debian, as $who: ./scripts/test.sh ended with status $status in $((took / 60)) min $((took % 60)) s"
echo "disk: $((after - before)) MB more in all ($source_mb MB of it the source and its build folders)"
echo "by Debian's sizes: playing $(installed_mb "$play") MB, the tests $(installed_mb "$tests") MB more," \
    "the browser tests $(installed_mb "$web") MB more; play-web.sh's emscripten $(installed_mb "$emscripten") MB beside playing's"
[ "$status" -eq 0 ] && [ "$leftovers" -eq 0 ]
