#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross build from Debian 12's own source packages.
#
#   scripts/build-windows-deps.sh <build-folder>
#
# Every library is fetched with `apt-get source` at a pinned version, unpacked with Debian's
# patches applied (dpkg-source -x), cross-built with cmake/mingw-w64.cmake as a static library and
# installed into one prefix, <build-folder>/deps/<key>, whose key follows from the pinned versions,
# the toolchain and this script. A second run with the same key finds everything built and returns
# at once. <build-folder>/deps/current points at the newest prefix; the game is configured with
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DWENDRY_WIN_DEPS=<build-folder>/deps/current
# zlib is not built: Debian packages it for MinGW (libz-mingw-w64-dev).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <build-folder>" >&2
    exit 2
fi

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=$repo/cmake/mingw-w64.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

# shellcheck source=deps.sh
source "$repo/scripts/deps.sh"
wendry_install_packages "${WENDRY_WINDOWS_PACKAGES[@]}"

mkdir -p "$1"
build=$(cd "$1" && pwd)

# Debian 12 source packages, in build order (libvorbis needs libogg). Pinned, so that an update
# of the package mirror cannot change the Windows build behind our back.
sources=(
    libogg=1.3.5-3
    libvorbis=1.3.7-1
    libpng1.6=1.6.39-2+deb12u5
    libjpeg-turbo=1:2.1.5-2
    libepoxy=1.5.10-1
    libsdl2=2.26.5+dfsg-1
    googletest=1.12.1-0.2
    benchmark=1.7.1-1
)
# Debian carries no patches for these versions (the changelog of libepoxy 1.5.10-1 says only
# "New upstream release"), so when the mirror lacks the packaging tarball, the upstream tarball,
# checked against the .dsc's checksum, is the same source that dpkg-source would unpack.
declare -A patchless=([libepoxy]=1)

# The key covers everything that shapes the built libraries: the pins, this script, the toolchain
# file and the versions of the Debian tools that compile them.
key=$( {
    printf '%s\n' "${sources[@]}"
    cat "${BASH_SOURCE[0]}" "$repo/scripts/debian-sources.sh" "$toolchain"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
        meson nasm cmake
} | sha256sum | cut -c1-16)
prefix=$build/deps/$key
stamps=$prefix/.built
logs=$build/logs
mkdir -p "$stamps" "$logs"

# shellcheck source=debian-sources.sh
source "$repo/scripts/debian-sources.sh"

# --- building ---------------------------------------------------------------------------------

work=$build/work/$key

cmake_build() {  # <source tree> <build folder> [cmake options...]
    local src=$1 dir=$2
    shift 2
    cmake -S "$src" -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWENDRY_WIN_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
    cmake --build "$dir" -j $jobs
    cmake --install "$dir"
}

build_libogg() {
    cmake_build "$1" "$2" -DINSTALL_DOCS=OFF
}

build_libvorbis() {
    cmake_build "$1" "$2"
}

build_libpng1.6() {
    # zlib is MinGW's from libz-mingw-w64-dev (the toolchain asks FindZLIB for its static library).
    cmake_build "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -Dld-version-script=OFF
}

build_libjpeg-turbo() {
    cmake_build "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_libepoxy() {
    local cross=$2.cross
    mkdir -p "$2"
    cat >"$cross" <<EOF
[binaries]
c = '$triple-gcc-posix'
cpp = '$triple-g++-posix'
ar = '$triple-gcc-ar-posix'
strip = '$triple-strip'
windres = '$triple-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig', '/usr/$triple/lib/pkgconfig']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    # A static build leaves EPOXY_PUBLIC as plain `extern` for GCC, so no dllimport to undo.
    meson setup "$2" "$1" --cross-file "$cross" --prefix "$prefix" --libdir lib \
        --buildtype release -Ddefault_library=static -Dtests=false -Ddocs=false \
        -Dglx=no -Degl=no -Dx11=false
    ninja -C "$2" -j $jobs
    meson install -C "$2" --no-rebuild
}

build_libsdl2() {
    # Static, Windows backends only (WGL, WASAPI/DirectSound/WinMM, XInput). The game draws with
    # OpenGL itself, so SDL's Direct3D renderer is left out. The game has its own main() and
    # defines SDL_MAIN_HANDLED, so no SDL2main (which would also put -Dmain=SDL_main in sdl2.pc).
    cmake_build "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
        -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON -DSDL_OPENGL=ON -DSDL_RENDER_D3D=OFF
    # sdl2.pc carries -mwindows, which pkg_check_modules would put on every program linking SDL
    # and make the tests and tools console-less; the game's own executable asks for the GUI
    # subsystem itself (add_executable(... WIN32 ...)).
    sed -i 's/ -mwindows//g' "$prefix/lib/pkgconfig/sdl2.pc"
}

build_googletest() {
    # gtest uses Windows' own threads and locks; its pthread path is for POSIX systems.
    cmake_build "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
}

build_benchmark() {
    # Without a git checkout the version comes from outside, as in Debian's own rules.
    cmake_build "$1" "$2" -DGIT_VERSION="$upstream" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF -DBENCHMARK_ENABLE_LTO=OFF
}

debian_sources_build

printf '%s\n' "${sources[@]}" >"$prefix/debian-sources.txt"
ln -sfn "$key" "$build/deps/current"
rmdir "$build/work/$key" 2>/dev/null || true
echo "prefix: $prefix"
echo "configure with: -DCMAKE_TOOLCHAIN_FILE=$toolchain -DWENDRY_WIN_DEPS=$build/deps/current"
