#!/bin/sh
# The hall of fame in one command: installs what is missing, builds the hall
# and the browser build, and starts the hall on this machine alone with its
# runs in SQLite; open the address it prints. PORT picks the port (8080),
# HALL_DATA the data folder (else $XDG_DATA_HOME/rockjaw-hall, or
# ~/.local/share/rockjaw-hall). Ctrl+C stops it.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh hall
./scripts/build.sh web build-web
set -- --port "${PORT:-8080}" --web build-web/publish
[ -n "${HALL_DATA:-}" ] && set -- "$@" --data "$HALL_DATA"
exec build/hall/rockjaw-hall "$@"
