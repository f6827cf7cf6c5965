#!/usr/bin/env bash
# Builds the browser version of the game with Debian's Emscripten and leaves the site in
# build-web/site/: index.html, shell.js, style.css, wendry.js, wendry.wasm, wendry.data.
#
#   scripts/build-web.sh            # then scripts/serve-web.sh, and open the address it prints
#
# Installs the Debian packages it needs (WENDRY_WEB_PACKAGES in scripts/deps.sh), builds the
# libraries from Debian's source packages once (scripts/build-web-deps.sh, cached in
# build-web/deps/), then configures with emcmake and builds the game alone.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${WENDRY_WEB_BUILD:-$repo/build-web}
jobs=$(nproc)

# shellcheck source=deps.sh
source "$repo/scripts/deps.sh"
wendry_install_packages "${WENDRY_WEB_PACKAGES[@]}"
# emcc runs its JavaScript tools on Node.js, which must find Debian's acorn there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

"$repo/scripts/build-web-deps.sh" "$build"

# -O2 throughout (not -Os): the frame time is what a player notices; see cmake/Web.cmake.
emcmake cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DWENDRY_TESTS=OFF -DWENDRY_BENCH=OFF -DWENDRY_WEB_DEPS="$build/deps/current"
cmake --build "$build" -j "$jobs" --target wendry

site=$build/site
echo "The site is in $site:"
for f in index.html wendry.js wendry.wasm wendry.data; do
    printf '  %-12s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$site/$f")" "$(gzip -9c "$site/$f" | wc -c)"
done
echo "Serve it with scripts/serve-web.sh"
