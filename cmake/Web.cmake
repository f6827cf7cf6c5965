# The browser build's libraries and link options (included from the top CMakeLists.txt when
# configured with emcmake). SDL2, libpng, libjpeg-turbo, zlib, libogg and libvorbis come as static
# WebAssembly libraries from the prefix scripts/build-web-deps.sh builds (<build>/deps/current:
# include/, lib/*.a); they take the names of the native build's imported targets, so the rest of
# the CMake files read the same for both. OpenGL is WebGL 2 through Emscripten's GLES3 headers
# and its own library: no libepoxy. Emscripten's "ports" (-sUSE_SDL=2 ...) are never used: they
# download their sources.

set(WENDRY_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/current" CACHE PATH
    "The prefix of the browser build's libraries (scripts/build-web-deps.sh)")
if(NOT EXISTS "${WENDRY_WEB_DEPS}/include/SDL2/SDL.h")
    message(FATAL_ERROR "No browser libraries in ${WENDRY_WEB_DEPS}: run scripts/build-web-deps.sh "
                        "${CMAKE_BINARY_DIR} first (scripts/build-web.sh does both).")
endif()

# C++ exceptions carry the game's file errors to its messages, as natively. Emscripten's
# JavaScript-based exceptions are the ones its prebuilt C++ library comes with here.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# An imported target over static libraries of the prefix, each given by its possible names.
function(wendry_web_library target)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set(paths)
    foreach(names IN LISTS ARGN)
        string(REPLACE "|" ";" names "${names}")
        list(GET names 0 first)
        find_library(WENDRY_WEB_LIB_${first} NAMES ${names} PATHS "${WENDRY_WEB_DEPS}/lib"
                     NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        list(APPEND paths "${WENDRY_WEB_LIB_${first}}")
    endforeach()
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${WENDRY_WEB_DEPS}/include;${WENDRY_WEB_DEPS}/include/SDL2"
        INTERFACE_LINK_LIBRARIES "${paths}")
endfunction()

wendry_web_library(PkgConfig::SDL2 SDL2)
wendry_web_library(ZLIB::ZLIB z)
wendry_web_library(PNG::PNG "png16|png")
target_link_libraries(PNG::PNG INTERFACE ZLIB::ZLIB)
wendry_web_library(JPEG::JPEG jpeg)
wendry_web_library(PkgConfig::VORBIS vorbisfile vorbis ogg)
# No threads in the page: std::thread is never started (the music's feeder is a frame task).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The game's link: a .js loader beside wendry.wasm, and the data packaged into wendry.data with
# Emscripten's file packager (the loader fetches it with progress before main runs), at /game as
# the game's folder (app/GamePathsWeb.cpp), with the page's default config.ini beside data/
# (web/config.ini: the desktop's, but for the 1024 x 768 canvas, the picture's own size).
#   WebGL 2 only: the GL device's ES 3.0 profile needs it; a browser without it gets the page's
#     message instead of a WebGL 1 context the device cannot use.
#   IDBFS: the player's files in IndexedDB, mounted at /save by web/pre.js.
#   Memory grows on demand; 64 MB covers the textures and the sound at start.
#   -O2, not -Os: frames are what a player notices, and the compressed download differs little.
function(wendry_web_game target)
    set(web "${PROJECT_SOURCE_DIR}/web")
    set(site "${CMAKE_BINARY_DIR}/site")
    set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${site}")
    target_link_options(${target} PRIVATE
        -O2
        -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
        -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
        -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
        -lidbfs.js
        -sEXPORTED_FUNCTIONS=_main,_wendry_status,_wendry_keep_files
        -sEXPORTED_RUNTIME_METHODS=ccall,FS
        "SHELL:--pre-js ${web}/pre.js"
        "SHELL:--js-library ${web}/library.js" -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=wendry_sdl_runtime
        "SHELL:--preload-file ${web}/config.ini@/game/config.ini")
    # Every file the game opens, one by one: the sources the tools make them from (data/*/src)
    # stay out of the download.
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/data/*")
    list(FILTER data_files EXCLUDE REGEX "/src/")
    foreach(file IN LISTS data_files)
        target_link_options(${target} PRIVATE "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/${file}@/game/${file}")
    endforeach()
    list(TRANSFORM data_files PREPEND "${PROJECT_SOURCE_DIR}/")
    # The data and the page are inputs of the link: a changed file makes a new site.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${web}/pre.js" "${web}/library.js" ${data_files}
                 "${web}/config.ini")
    # The page's own files go beside the loader.
    file(GLOB page_files CONFIGURE_DEPENDS "${web}/*.html" "${web}/*.css" "${web}/shell.js" "${web}/*.svg")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} "${site}/"
        COMMENT "Copying the page into ${site}")
endfunction()
