#!/usr/bin/env bash
# Serves the browser build (build-web/site, made by scripts/build-web.sh) on this machine only.
#
#   scripts/serve-web.sh [port]     # a free port is chosen when none is given
#
# Prints the address to open, then serves until interrupted (Ctrl+C). Python's server gives
# .wasm files the application/wasm type browsers want for streaming compilation.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
site=${WENDRY_WEB_BUILD:-$repo/build-web}/site
if [ ! -f "$site/index.html" ] || [ ! -f "$site/wendry.wasm" ]; then
    echo "No site in $site: build it first with scripts/build-web.sh" >&2
    exit 1
fi
port=${1:-}
if [ -z "$port" ]; then
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
fi
echo "Tirra Wendry: http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
