# Run as a script (cmake -P): makes DESTINATION a fresh portable copy of the game, the way a player
# unpacks one: the executable beside data/ (a link to the checkout's, which is large and never
# written) and a copy of the default config.ini, which the game may write back.
#   -DEXECUTABLE=<the built game> -DSOURCE_DIR=<checkout> -DDESTINATION=<folder>
foreach(variable EXECUTABLE SOURCE_DIR DESTINATION)
    if(NOT ${variable})
        message(FATAL_ERROR "PortableCopy.cmake: -D${variable}=... is missing")
    endif()
endforeach()
if(NOT EXISTS "${EXECUTABLE}")
    message(FATAL_ERROR "PortableCopy.cmake: no game at ${EXECUTABLE}: build the wendry target first")
endif()
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY "${EXECUTABLE}" DESTINATION "${DESTINATION}" USE_SOURCE_PERMISSIONS)
file(CREATE_LINK "${SOURCE_DIR}/data" "${DESTINATION}/data" SYMBOLIC)
file(COPY "${SOURCE_DIR}/config.ini" DESTINATION "${DESTINATION}")
