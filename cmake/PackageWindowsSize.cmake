# Run by CPack after it has staged the install tree, before it writes the package
# (CPACK_PRE_BUILD_SCRIPTS). For the installer it measures the tree and has the installer write
# the size into the program's uninstall key, as EstimatedSize in KiB: CMake's NSIS template
# writes every other Apps & Features value but not this one, so the size column stays empty.
if(NOT CPACK_GENERATOR STREQUAL "NSIS")
    return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(bytes 0)
foreach(path IN LISTS staged)
    file(SIZE "${path}" size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\" \"EstimatedSize\" ${kib}")
