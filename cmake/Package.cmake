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
