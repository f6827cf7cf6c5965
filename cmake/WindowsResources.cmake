# The Windows program's resources: wendry_windows_resources(<target>) makes the target a GUI
# program (no console window opens with it) and compiles dist/windows/wendry.rc into it: the
# icon, the version information Explorer shows under Properties > Details, and the application
# manifest. The .rc finds the icon and manifest beside itself, and the version header that
# CMake writes here from the project version.
#
# Debian's MinGW-w64 links no default manifest (GCC's specs add default-manifest.o only where
# that file exists, as on MSYS2); where one is linked, ld keeps the program's own manifest.
function(wendry_windows_resources target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    set(rc_dir ${PROJECT_SOURCE_DIR}/dist/windows)
    set(rc_out ${PROJECT_BINARY_DIR}/dist/windows)
    foreach(part MAJOR MINOR PATCH)
        set(WENDRY_RC_VERSION_${part} ${PROJECT_VERSION_${part}})
        if(WENDRY_RC_VERSION_${part} STREQUAL "")
            set(WENDRY_RC_VERSION_${part} 0)
        endif()
    endforeach()
    configure_file(${rc_dir}/wendry_version.h.in ${rc_out}/wendry_version.h @ONLY)
    target_sources(${target} PRIVATE ${rc_dir}/wendry.rc)
    # windres reports no dependencies of its own, so name the files the resources embed.
    set_source_files_properties(${rc_dir}/wendry.rc PROPERTIES
        INCLUDE_DIRECTORIES ${rc_out}
        OBJECT_DEPENDS "${rc_dir}/wendry.ico;${rc_dir}/wendry.manifest;${rc_out}/wendry_version.h")
endfunction()
