#!/usr/bin/env bash
# Cross-builds the Windows game with MinGW-w64 into build-windows/: its libraries from Debian's
# source packages (cached there, keyed on their versions, so a second run rebuilds only the
# game), the game, the suites that run under Wine, bench_app_frame, and both packages:
#   build-windows/tirra-wendry-<version>-win64.zip          the portable copy
#   build-windows/tirra-wendry-<version>-win64-setup.exe    the installer
# Env: WENDRY_WINDOWS_BUILD (default build-windows), WENDRY_TESTS=OFF to build only the game.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
wendry_install_packages "${WENDRY_WINDOWS_PACKAGES[@]}"

build=${WENDRY_WINDOWS_BUILD:-build-windows}
scripts/build-windows-deps.sh "$build" >&2
prefix=$(cd "$build/deps/current" && pwd -P)
# Test discovery runs the suites through Wine: keep its prefix in the build folder.
export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DWENDRY_WIN_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DWENDRY_TESTS="${WENDRY_TESTS:-ON}" -DWENDRY_BENCH="${WENDRY_TESTS:-ON}"
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G "ZIP;NSIS" >/dev/null)
ls -l "$build"/tirra-wendry-*-win64.zip "$build"/tirra-wendry-*-win64-setup.exe
