#!/bin/sh
# Installs what is missing, builds the game, and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh play build
exec build/game/rockjaw "$@"
