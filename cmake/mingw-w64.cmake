# Toolchain file for the Windows (x86-64) cross build with Debian's MinGW-w64, POSIX thread model.
#
#   scripts/build-windows-deps.sh build-windows        # prints the prefix it made
#   cmake -S . -B build-windows/game -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DWENDRY_WIN_DEPS=<that prefix>
#
# Everything third-party is searched for only in WENDRY_WIN_DEPS (static libraries built from
# Debian's source packages) and in MinGW's own sysroot, never on the build machine, and the
# programs link statically so each one is a single .exe that needs only Windows' own DLLs.
# Test programs run through Wine; the caller chooses the Wine prefix with WINEPREFIX.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WENDRY_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers give std::thread and std::mutex (through winpthreads); the -win32 ones lack them.
set(CMAKE_C_COMPILER ${WENDRY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WENDRY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WENDRY_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${WENDRY_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${WENDRY_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

set(WENDRY_WIN_DEPS "" CACHE PATH "Prefix of the Windows libraries made by scripts/build-windows-deps.sh")
# try_compile() projects read this file again but see no cache variables unless told to pass them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WENDRY_WIN_DEPS)

set(WENDRY_MINGW_SYSROOT /usr/${WENDRY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${WENDRY_WIN_DEPS} ${WENDRY_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)   # tools (pkg-config, python) are the build machine's
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the cross prefix and MinGW's zlib.pc; the .pc files hold absolute paths,
# so no sysroot is prepended. --static adds each library's private dependencies (the Windows
# system libraries SDL needs, libm for Vorbis, ...), which a static link cannot do without.
set(ENV{PKG_CONFIG_LIBDIR} "${WENDRY_WIN_DEPS}/lib/pkgconfig:${WENDRY_WIN_DEPS}/share/pkgconfig:${WENDRY_MINGW_SYSROOT}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

# MinGW's sysroot has both libz.a and the import library of a zlib DLL; take the static one.
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "Link zlib statically")

# libgcc, libstdc++ and winpthread go into each executable, so it runs without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# CTest and add_custom_command run the Windows programs through Wine.
find_program(WENDRY_WINE wine)
if(WENDRY_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WENDRY_WINE})
endif()
