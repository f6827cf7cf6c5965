# Run at every build (cmake -P): writes the commit the sources come from into a header, and
# touches the header only when the commit changed, so a build without a new commit recompiles
# nothing. Without git, or outside a checkout, the commit is "unknown".
#   -DSOURCE_DIR=<repository> -DOUTPUT=<header>
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=10
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND described)
        set(commit "${described}")
    endif()
endif()
set(text "// Made by cmake/BuildCommit.cmake at build time.\n#define WENDRY_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
