# The Windows packages, in the build folder of a Windows build:
#   cpack -G ZIP    tirra-wendry-<version>-win64.zip: one top folder holding the portable copy
#   cpack -G NSIS   tirra-wendry-<version>-win64-setup.exe: installs to Program Files\Tirra Wendry
#                   with a Start Menu shortcut, an uninstaller and an Apps & Features entry
# Both hold the install tree of cmake/Install.cmake. The installer runs silently with /S (and
# /D=<folder>, last and unquoted, for another folder); so does its uninstaller, which returns at
# once unless given its folder: Uninstall.exe /S _?=<folder> (last, unquoted) waits, but then
# leaves itself and the folder behind. The uninstaller deletes the files it installed, the
# shortcuts and the registry entries; the player's settings, scores and replays in
# %APPDATA%\Tirra Wendry stay.
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    # The NSIS lines below hold quotes and backslashes: CPack must write them as they are.
    set(CPACK_VERBATIM_VARIABLES ON)
    set(CPACK_PACKAGE_NAME tirra-wendry)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_VENDOR "Wendry Team")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooter against a swaying convoy of diving aliens")
    set(CPACK_PACKAGE_FILE_NAME tirra-wendry-${PROJECT_VERSION}-win64)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    set(CPACK_STRIP_FILES ON)
    # The installer's own name differs from the zip's: set per generator when CPack runs.
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageWindowsConfig.cmake)

    set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tirra Wendry")
    # One uninstall key for every version, so an upgrade replaces the entry instead of adding one
    # (and the installer runs the old uninstaller first).
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tirra Wendry")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_PACKAGE_NAME "Tirra Wendry")
    set(CPACK_NSIS_DISPLAY_NAME "Tirra Wendry")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # A 64-bit installer for the 64-bit game: it writes the 64-bit registry view, as Windows
    # expects of a program in Program Files, and runs under Wine without its 32-bit half.
    set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/dist/windows/wendry.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/dist/windows/wendry.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME wendry.exe)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    # The MIT licence asks nothing of a player: no page to accept it; it is installed as LICENSE.txt.
    set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
    # The Start Menu shortcut "Tirra Wendry" to wendry.exe, in the Start Menu folder the
    # installer offers ("Tirra Wendry", beside the template's Uninstall shortcut). Written here
    # rather than through CPACK_PACKAGE_EXECUTABLES, which would point it into a bin\ folder.
    set(CPACK_NSIS_CREATE_ICONS_EXTRA
        "  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\Tirra Wendry.lnk\" \"$INSTDIR\\wendry.exe\"")
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete \"$SMPROGRAMS\\$MUI_TEMP\\Tirra Wendry.lnk\"")
    # The template writes NoModify and NoRepair as strings; Windows reads them as numbers.
    set(uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
        "  WriteRegDWORD SHCTX \"${uninstall_key}\" \"NoModify\" 1
  WriteRegDWORD SHCTX \"${uninstall_key}\" \"NoRepair\" 1")
    # Nor does it write EstimatedSize (Apps & Features' size column): the script CPack runs once
    # it has staged the install tree measures the tree and adds the value.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageWindowsSize.cmake)
    include(CPack)
    return()
endif()

# The Debian package: cpack -G DEB in the build folder (see the README). Its library
# dependencies come from dpkg-shlibdeps; OpenGL is opened at run time through libepoxy, so the
# GL loader is named by hand, with Mesa's drivers recommended for machines without a vendor one.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tirra-wendry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wendry Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade shooter against a swaying convoy of diving aliens")
# The studio has no public address yet: whoever builds a package for others names themselves here.
set(WENDRY_PACKAGE_MAINTAINER "Wendry Team <team@tirra-wendry.invalid>" CACHE STRING
    "Maintainer field of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT "${WENDRY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# CPack puts the summary on the first line and indents these lines under it; an empty line
# becomes the paragraph separator.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A convoy of 48 aliens sways near the top of the screen; one by one they
break away, loop out and dive at the player's ship, shooting as they come.
Move along the bottom edge, shoot them down and beat the high score.

The game draws through its own sprite engine over OpenGL 3.3 with lit
sprites, bloom and a shockwave distortion, and plays synthesised sound
effects and music.")
include(CPack)
