#!/bin/sh
# Installs what is missing, builds the browser build, and serves it on this
# machine alone; open the address it prints. PORT picks the port (8080).
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh web build-web
port="${PORT:-8080}"
echo "Rockjaw in the browser: open http://127.0.0.1:$port/ (Ctrl+C stops serving)"
cd build-web
exec python3 -m http.server --bind 127.0.0.1 "$port"
