# On Windows the installed layout is the portable copy, flat in one folder (the zip's top folder,
# or the folder the installer makes under Program Files):
#   wendry.exe, data/, config.ini       the game, what it reads, and the default settings (copied
#                                       to %APPDATA%\Tirra Wendry on first run when installed)
#   README.txt, LICENSE.txt             the game's read-me (for Windows players) and licence
#   licences/                           the licences of the libraries linked into wendry.exe
#                                       (DejaVu's lies beside the font, in data/font/)
if(WIN32)
    install(TARGETS wendry RUNTIME DESTINATION .)
    install(DIRECTORY data DESTINATION . PATTERN src EXCLUDE)
    install(FILES config.ini DESTINATION .)
    # .txt names, so a double-click opens them; the read-me is the Windows player's own.
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    install(FILES dist/windows/README.txt DESTINATION .)
    install(DIRECTORY dist/windows/licences DESTINATION .)
    return()
endif()

# The installed layout, after Debian's conventions for games:
#   <prefix>/games/wendry                                   the executable
#   <prefix>/share/games/tirra-wendry/data/, config.ini     what the game reads; config.ini is the
#                                                           default copied to ~/.config on first run
#   <prefix>/share/applications/<id>.desktop                 the menu entry
#   <prefix>/share/applications/<id>.Replay.desktop          a hidden entry that plays a replay
#                                                           file (a double-click on a .wdj)
#   <prefix>/share/mime/packages/<id>.xml                   the replay files' MIME type
#   <prefix>/share/icons/hicolor/<N>x<N>/apps/<id>.png      its icon (drawn by tools/make_art)
#   <prefix>/share/metainfo/<id>.metainfo.xml               AppStream description
#   <prefix>/share/man/man6/wendry.6.gz                     the manual page
#   <prefix>/share/doc/tirra-wendry/copyright, changelog.gz
# The game finds its data relative to its own executable, so any prefix works.
include(GNUInstallDirs)

set(WENDRY_APP_ID org.tirrawendry.TirraWendry)
set(WENDRY_INSTALL_GAMESDIR games CACHE STRING "Folder of the executable, relative to the prefix")
set(WENDRY_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATAROOTDIR}/games/tirra-wendry)
set(WENDRY_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tirra-wendry)

install(TARGETS wendry RUNTIME DESTINATION ${WENDRY_INSTALL_GAMESDIR})
install(DIRECTORY data DESTINATION ${WENDRY_INSTALL_SHAREDIR}
        PATTERN src EXCLUDE)
install(FILES config.ini DESTINATION ${WENDRY_INSTALL_SHAREDIR})
install(DIRECTORY dist/icons/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
install(FILES dist/${WENDRY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES dist/${WENDRY_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES dist/copyright DESTINATION ${WENDRY_INSTALL_DOCDIR})

# Manual page and changelog, compressed the way Debian packages ship them (gzip -9n: no name or
# time stamp, so the bytes are reproducible).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(wendry_dist_out ${CMAKE_BINARY_DIR}/dist)
add_custom_command(
    OUTPUT ${wendry_dist_out}/wendry.6.gz ${wendry_dist_out}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wendry_dist_out}
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${PROJECT_SOURCE_DIR}/dist/wendry.6 > ${wendry_dist_out}/wendry.6.gz
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${PROJECT_SOURCE_DIR}/dist/changelog > ${wendry_dist_out}/changelog.gz
    DEPENDS dist/wendry.6 dist/changelog
    VERBATIM)
add_custom_target(wendry_dist ALL DEPENDS ${wendry_dist_out}/wendry.6.gz ${wendry_dist_out}/changelog.gz)
install(FILES ${wendry_dist_out}/wendry.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${wendry_dist_out}/changelog.gz DESTINATION ${WENDRY_INSTALL_DOCDIR})

# The menu entry names the executable by its full installed path: /usr/games is not on every
# desktop session's PATH, and an install under another prefix never is. The prefix is only known
# at install time (cmake --install --prefix, cpack), so the entry is written then.
install(CODE "
    set(WENDRY_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${WENDRY_INSTALL_GAMESDIR}/wendry\")
    foreach(entry ${WENDRY_APP_ID} ${WENDRY_APP_ID}.Replay)
        configure_file(\"${PROJECT_SOURCE_DIR}/dist/\${entry}.desktop.in\"
                       \"${wendry_dist_out}/\${entry}.desktop\" @ONLY)
        file(INSTALL \"${wendry_dist_out}/\${entry}.desktop\"
             DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\")
    endforeach()
")
