#!/bin/sh
# Installs the Debian 12 packages that are missing: those for building and
# playing ("play", the default), those and emscripten for the browser build
# ("web"), those and the hall of fame's libraries ("hall"), or all but
# emscripten and the ones the tests need ("test"). The browser tests
# also need npm: Debian's where none is present (a newer node from elsewhere
# brings its own, and Debian's npm cannot be installed beside it). They are
# installed by install-packages.sh: without recommended packages, and none
# of them left running or enabled as a service.
set -eu
here="$(dirname "$0")"
case "${1:-play}" in
play) lists="$here/packages-play.txt" ;;
web) lists="$here/packages-play.txt $here/packages-web.txt" ;;
hall) lists="$here/packages-play.txt $here/packages-hall.txt" ;;
test) lists="$here/packages-play.txt $here/packages-hall.txt $here/packages-test.txt" ;;
*)
    echo "usage: $0 [play|web|hall|test]" >&2
    exit 2
    ;;
esac

# shellcheck disable=SC2086
packages="$(cat $lists)"
missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
if [ "${1:-play}" = test ] && ! command -v npm >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -v; then
    sudo="sudo"
else
    echo "These Debian packages are missing:$missing" >&2
    echo "Installing them needs root. Run this command as root, or have an administrator run:" >&2
    echo "    apt-get install --no-install-recommends$missing" >&2
    exit 1
fi
echo "Installing:$missing"
$sudo apt-get update
# shellcheck disable=SC2086
$sudo sh "$here/install-packages.sh" $missing
