#!/usr/bin/env bash
# Builds the third-party libraries of the browser build from Debian 12's own source packages,
# with Debian's Emscripten.
#
#   scripts/build-web-deps.sh <build-folder>
#
# Every library is fetched with `apt-get source` at a pinned version, unpacked with Debian's
# patches applied, built with emcmake as a static WebAssembly library and installed into one
# prefix, <build-folder>/deps/<key>, whose key follows from the pins, this script and the
# Emscripten version. A second run with the same key finds everything built and returns at once.
# <build-folder>/deps/current points at the newest prefix. Emscripten's own "ports" are not used:
# they download their sources from the internet.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <build-folder>" >&2
    exit 2
fi

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# shellcheck source=deps.sh
source "$repo/scripts/deps.sh"
wendry_install_packages "${WENDRY_WEB_PACKAGES[@]}"
# Debian's Node.js finds Debian's JavaScript modules (acorn, for the optimiser) by itself; another
# Node.js on the path does not.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

mkdir -p "$1"
build=$(cd "$1" && pwd)

# Debian 12 source packages, in build order (libpng needs zlib, libvorbis needs libogg).
sources=(
    zlib=1:1.2.13.dfsg-1
    libpng1.6=1.6.39-2+deb12u5
    libjpeg-turbo=1:2.1.5-2
    libogg=1.3.5-3
    libvorbis=1.3.7-1
    libsdl2=2.26.5+dfsg-1
)
declare -A patchless=()

key=$( {
    printf '%s\n' "${sources[@]}"
    cat "${BASH_SOURCE[0]}" "$repo/scripts/debian-sources.sh"
    emcc -dumpversion
    dpkg-query -W -f='${Package} ${Version}\n' emscripten cmake
} | sha256sum | cut -c1-16)
prefix=$build/deps/$key
stamps=$prefix/.built
logs=$build/logs
work=$build/work/$key
mkdir -p "$stamps" "$logs"

# shellcheck source=debian-sources.sh
source "$repo/scripts/debian-sources.sh"

# CMake cannot read type sizes out of the WebAssembly its size checks compile (every size comes
# out as 9), so wasm32's are given: <name>=<bytes> for each check_type_size variable.
type_sizes() {
    local pair
    for pair in "$@"; do printf -- '-DHAVE_%s=TRUE -D%s ' "${pair%%=*}" "$pair"; done
}

cmake_build() {  # <source tree> <build folder> [cmake options...]
    local src=$1 dir=$2
    shift 2
    emcmake cmake -S "$src" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
    cmake --build "$dir" -j $jobs
    cmake --install "$dir"
}

build_zlib() {
    # Debian's source leaves out the Windows resources that zlib's CMake file always asks for;
    # its own configure script builds the static library alone. It builds in its tree: a copy.
    cp -a "$1/." "$2/"
    emconfigure ./configure --static --prefix="$prefix"
    emmake make -j $jobs libz.a
    emmake make install
}

build_libpng1.6() {
    cmake_build "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libjpeg-turbo() {
    # WebAssembly has no x86 assembly; the portable C code is what runs.
    # shellcheck disable=SC2046
    cmake_build "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        $(type_sizes SIZE_T=4 UNSIGNED_LONG=4)
}

build_libogg() {
    # shellcheck disable=SC2046
    cmake_build "$1" "$2" -DINSTALL_DOCS=OFF $(type_sizes INT16_SIZE=2 UINT16_SIZE=2 U_INT16_SIZE=2 \
        INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 INT64_SIZE=8 SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 \
        LONG_LONG_SIZE=8)
}

build_libvorbis() {
    cmake_build "$1" "$2"
}

build_libsdl2() {
    # Emscripten's backends (WebGL, Web Audio, the browser's gamepads), without threads: the page
    # runs on the browser's main thread.
    cmake_build "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
        -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
}

debian_sources_build

printf '%s\n' "${sources[@]}" >"$prefix/debian-sources.txt"
ln -sfn "$key" "$build/deps/current"
rmdir "$build/work/$key" 2>/dev/null || true
echo "prefix: $prefix"
