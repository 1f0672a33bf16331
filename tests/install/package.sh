#!/bin/bash
# Makes the Debian package from the build folder and checks it: lintian
# clean, the layout of the install rules under /usr, computed dependencies,
# a stripped and hardened program.
# Usage: package.sh BUILD_FOLDER VERSION
set -u -o pipefail

here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: expected $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack to make the package: $(cat "$scratch/cpack.log")"
deb=$scratch/rockjaw_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$(basename "$deb"), got: $(ls "$scratch")"

# lintian leaves temporary files of its own in TMPDIR: in the scratch folder.
TMPDIR=$scratch lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    fail "lintian to find no error or warning: $(grep -v '^running with root privileges' "$scratch/lintian.log")"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$files" = "$(cat "$here/layout.txt")" ] ||
    fail "the files of layout.txt under /usr; the difference:" \
        "$(diff <(echo "$files") "$here/layout.txt")"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section games"
grep -q 'libsdl1.2debian' <<<"$(dpkg-deb -f "$deb" Depends)" ||
    fail "the SDL library among the computed dependencies: $(dpkg-deb -f "$deb" Depends)"

dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/games/rockjaw
sections=$(readelf -SW "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -Eq '\.(symtab|debug_info)' <<<"$sections" && fail "a stripped program"
grep -q GNU_RELRO <<<"$segments" || fail "a read-only relocation segment"
grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || fail "immediate binding"
grep -q __stack_chk_fail <<<"$symbols" || fail "the stack protector"
grep -q __snprintf_chk <<<"$symbols" || fail "fortified library calls"

echo "rockjaw package: $(basename "$deb"), lintian clean, $(echo "$files" | wc -l) files"
