# Read by CPack for each generator of a Windows build (CPACK_PROJECT_CONFIG_FILE): the zip is
# tirra-wendry-<version>-win64.zip, the installer tirra-wendry-<version>-win64-setup.exe.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
