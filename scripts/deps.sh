#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any is missing.
# Sourced by run.sh and test.sh; as a non-root user it prints the apt-get line and stops.
wendry_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"
}

WENDRY_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libepoxy-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libvorbis-dev
    libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
    libgl1-mesa-dri libegl1 libegl-mesa0 libgl1
)
WENDRY_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils imagemagick
    clang libclang-rt-14-dev python3
    dpkg-dev file lintian desktop-file-utils appstream shared-mime-info libxml2-utils
)
# The browser test of the web page and its benchmarks (tests/web/, bench/web_page.py): Debian's
# headless Chromium, driven over the DevTools protocol from Debian's Python with its WebSocket
# client; ImageMagick (above) counts the pixels.
WENDRY_WEB_TEST_PACKAGES=(
    chromium-headless-shell python3-websocket python3 imagemagick
)
# The Windows cross build: MinGW-w64 (POSIX threads), MinGW's zlib, what
# scripts/build-windows-deps.sh needs to build the other libraries from Debian's source packages,
# NSIS for the installer (CPack writes the zip itself), and Wine and unzip for the tests.
WENDRY_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    cmake ninja-build pkg-config dpkg-dev meson nasm
    nsis wine wine64 unzip
)
# The browser build: Debian's Emscripten, with binaryen and acorn for its optimiser, and what
# scripts/build-web-deps.sh needs to fetch and unpack Debian's source packages.
WENDRY_WEB_PACKAGES=(
    emscripten binaryen node-acorn nodejs
    cmake ninja-build pkg-config dpkg-dev python3
)
