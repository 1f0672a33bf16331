#!/bin/sh
# Run before the suite ("start": empties the list of displays) and after it:
# fails when an X server a test started (each writes its display's number
# into the list) left its lock file behind, as a server killed with SIGKILL
# does. The end-to-end tests skip displays with a lock file, and would run
# out of them.
# Usage: stale_x_locks.sh start|check DISPLAY_LIST
set -eu
list=$2
if [ "$1" = start ]; then
    : >"$list"
    exit 0
fi
[ -e "$list" ] || : >"$list"
stale=$(sort -u "$list" | while IFS= read -r number; do
    lock=/tmp/.X$number-lock
    [ -e "$lock" ] || continue
    pid=$(tr -d ' \n' <"$lock")
    [ -d "/proc/$pid" ] || printf ' %s' "$lock"
done)
if [ -n "$stale" ]; then
    echo "FAIL: lock files of X servers that are gone:$stale" >&2
    exit 1
fi
echo "no lock file left by the $(sort -u "$list" | wc -l) X servers of the suite"
