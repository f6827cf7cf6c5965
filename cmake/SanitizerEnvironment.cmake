# The environment every test of the AddressSanitizer build runs in (WENDRY_SANITIZE=ON), as a list
# of NAME=value in wendry_sanitizer_environment and as a command that starts a program in it in
# wendry_sanitizer_launcher: a report of either sanitizer ends the program with a failure, leaks
# are checked at exit, and the libraries loaded at run time stay loaded for that check
# (tests/sanitizer/KeepModulesLoaded.c). tests/sanitizer/lsan.supp names the leaks of libraries
# from outside the project, each with its reason; nothing of ours is suppressed.
add_library(wendry_keep_modules_loaded SHARED ${PROJECT_SOURCE_DIR}/tests/sanitizer/KeepModulesLoaded.c)
# Plain code: programs that are not sanitized load it too.
set_target_properties(wendry_keep_modules_loaded PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra"
    LINK_OPTIONS ""
    OUTPUT_NAME keep_modules_loaded
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/sanitizer)

set(wendry_sanitizer_environment
    "LD_PRELOAD=${PROJECT_BINARY_DIR}/sanitizer/libkeep_modules_loaded.so"
    # The preloaded library comes before the sanitizer's runtime in the load order, on purpose.
    # GCC 12's leak checker crashes in its own thread ("Tracer caught signal 11") walking the
    # thread-local blocks it tracked through __tls_get_addr for the libraries the GL driver
    # opened; untracked, those blocks are still found through each thread's own TLS pointers.
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
find_program(WENDRY_ENV_PROGRAM env REQUIRED)
set(wendry_sanitizer_launcher ${WENDRY_ENV_PROGRAM} ${wendry_sanitizer_environment})
