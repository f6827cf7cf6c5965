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
jobs=2   # the machine's two cores are shared with other work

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
    cat "${BASH_SOURCE[0]}" "$toolchain"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
        meson nasm cmake
} | sha256sum | cut -c1-16)
prefix=$build/deps/$key
stamps=$prefix/.built
logs=$build/logs
mkdir -p "$stamps" "$logs"

# --- fetching and unpacking -------------------------------------------------------------------

apt_state=$build/apt
apt_src=()
apt_ready=0
# A private apt state whose deb-src entries are the machine's own package sources, so the
# machine's apt set-up stays as it is and no mirror is named here.
apt_prepare() {
    [ $apt_ready -eq 1 ] && return 0
    mkdir -p "$apt_state/lists/partial" "$apt_state/parts" "$apt_state/cache/archives/partial"
    chmod 755 "$apt_state"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >"$apt_state/parts/src.sources"
    apt_src=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/parts"
             -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache")
    # The downloads land in the build tree, which apt's unprivileged _apt user cannot write to;
    # apt would download as root anyway, with a warning per file.
    [ "$(id -u)" -eq 0 ] && apt_src+=(-o APT::Sandbox::User=root)
    apt-get "${apt_src[@]}" update -qq >&2
    apt_ready=1
}

# The files a .dsc lists, as "sha256 name" lines.
dsc_files() {
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $1 "  " $3 }' "$1"
}

# Unpacks <source>=<version> into $build/src/<source>_<version> (without the epoch), fetching it
# first when needed, and sets $tree to that folder.
unpack() {
    local name=${1%%=*} version=${1#*=}
    local plain=${version#*:}
    tree=$build/src/${name}_$plain
    [ -d "$tree" ] && return 0
    local dl=$build/sources dsc=$build/sources/${name}_$plain.dsc
    mkdir -p "$dl" "$build/src"
    local log=$logs/$name.fetch.log
    local all_there=1 sum file
    if [ -f "$dsc" ]; then
        while read -r sum file; do [ -f "$dl/$file" ] || all_there=0; done < <(dsc_files "$dsc")
    else
        all_there=0
    fi
    if [ $all_there -eq 0 ]; then
        apt_prepare
        if ! (cd "$dl" && apt-get "${apt_src[@]}" source --download-only -q "$name=$version") >"$log" 2>&1; then
            if [ ! -f "$dsc" ]; then
                echo "$name: pinned version $version cannot be fetched (see $log). The package sources have:" >&2
                apt-cache "${apt_src[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: /  /p' >&2
                return 1
            fi
        fi
    fi
    local missing=()
    while read -r sum file; do [ -f "$dl/$file" ] || missing+=("$file"); done < <(dsc_files "$dsc")
    rm -rf "$tree.tmp"
    if [ ${#missing[@]} -eq 0 ]; then
        dpkg-source -x "$dsc" "$tree.tmp" >>"$log" 2>&1 || {
            echo "$name: dpkg-source -x failed, see $log" >&2; return 1; }
    elif [ -n "${patchless[$name]:-}" ] && [ ${#missing[@]} -eq 1 ] \
         && [[ ${missing[0]} == *.debian.tar.* ]]; then
        echo "$name: the mirror lacks ${missing[0]}; Debian has no patches for $version, building the upstream tarball" >&2
        local orig
        orig=$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ { print $2 }')
        (cd "$dl" && dsc_files "$dsc" | grep -F "  $orig" | sha256sum -c --quiet -) >>"$log" 2>&1 || {
            echo "$name: $orig does not match its .dsc checksum" >&2; return 1; }
        mkdir -p "$tree.tmp"
        tar -xf "$dl/$orig" -C "$tree.tmp" --strip-components=1
    else
        echo "$name: could not fetch ${missing[*]} (see $log)" >&2
        return 1
    fi
    mv "$tree.tmp" "$tree"
}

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

for pin in "${sources[@]}"; do
    name=${pin%%=*}
    version=${pin#*=}
    upstream=${version#*:}
    upstream=${upstream%-*}
    if [ -f "$stamps/$name" ]; then
        echo "$name $version: cached"
        continue
    fi
    start=$SECONDS
    unpack "$pin"
    dir=$work/$name
    rm -rf "$dir" "$dir.cross"
    log=$logs/$name.build.log
    # Not under `if`: there bash would ignore set -e inside the build function.
    set +e
    mkdir -p "$dir"
    (set -e; cd "$dir"; "build_$name" "$tree" "$dir") >"$log" 2>&1
    status=$?
    set -e
    if [ $status -ne 0 ]; then
        echo "$name $version: FAILED, last lines of $log:" >&2
        tail -n 30 "$log" >&2
        exit 1
    fi
    rm -rf "$dir" "$dir.cross"
    echo "$pin" >"$stamps/$name"
    echo "$name $version: built ($((SECONDS - start)) s)"
done

printf '%s\n' "${sources[@]}" >"$prefix/debian-sources.txt"
ln -sfn "$key" "$build/deps/current"
rmdir "$build/work/$key" 2>/dev/null || true
echo "prefix: $prefix"
echo "configure with: -DCMAKE_TOOLCHAIN_FILE=$toolchain -DWENDRY_WIN_DEPS=$build/deps/current"
