#!/usr/bin/env bash
# Builds the game without the sanitizers in build-release/ (./test.sh has build/ to itself) and
# starts it from the repository root. The checkout is a portable copy: the game finds data/ and
# config.ini beside its own executable, so the built program is copied to ./wendry, replacing the
# old one by a rename, which is safe while that one still runs.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wendry_install_packages "${WENDRY_BUILD_PACKAGES[@]}"
build=build-release
cmake -S . -B "$build" -G Ninja -DWENDRY_TESTS=OFF -DWENDRY_BENCH=OFF -DWENDRY_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target wendry
cp "$build/wendry" wendry.tmp
mv -f wendry.tmp wendry
exec ./wendry "$@"
