#!/bin/sh
# Installs what is missing, builds the browser build, and serves what it
# publishes (build-web/publish/) on this machine alone, compressed as the
# browser takes it; open the address it prints. PORT picks the port (8080).
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh web build-web
exec python3 web/serve.py build-web/publish "${PORT:-8080}"
