#!/bin/sh
# Run before the suite ("start": marks the time) and after it: fails when an
# X server the suite started left its lock file behind (a server killed with
# SIGKILL does), since the end-to-end tests skip displays with a lock file
# and would run out of them. Locks of running servers, and from before the
# suite, are no concern of it.
# Usage: stale_x_locks.sh start|check STAMP_FILE
set -eu
stamp=$2
if [ "$1" = start ]; then
    : >"$stamp"
    exit 0
fi
stale=$(find /tmp -maxdepth 1 -name '.X*-lock' -newer "$stamp" | while IFS= read -r lock; do
    pid=$(tr -d ' \n' <"$lock")
    [ -d "/proc/$pid" ] || printf ' %s' "$lock"
done)
if [ -n "$stale" ]; then
    echo "FAIL: lock files of X servers that are gone:$stale" >&2
    exit 1
fi
echo "no lock file of an X server left behind"
