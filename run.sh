#!/usr/bin/env bash
# Builds the game and starts it from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wendry_install_packages "${WENDRY_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DWENDRY_TESTS=OFF -DWENDRY_BENCH=OFF -DWENDRY_SANITIZE=OFF >/dev/null
cmake --build build --target wendry
exec ./wendry "$@"
