#!/usr/bin/env bash
# Builds everything (game, tools, tests, benchmarks) with AddressSanitizer and UBSan and runs
# every test; exits non-zero on any failure or sanitizer report. The audio threads once more under
# ThreadSanitizer, the browser build in headless Chromium (WENDRY_WEB=0 skips it), the Windows
# build under Wine (WENDRY_WINDOWS=0 skips it), and with clang installed the fuzz targets, each
# run briefly.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
wendry_install_packages "${WENDRY_BUILD_PACKAGES[@]}" "${WENDRY_TEST_PACKAGES[@]}"

jobs=$(nproc)
# The Linux suites, the end-to-end scripts and the demos run on a build with AddressSanitizer and
# UBSan: any report fails the test it comes from (cmake/SanitizerEnvironment.cmake). It has build/
# to itself: ./run.sh builds the game without sanitizers in build-release/, so neither undoes the
# other's settings.
cmake -S . -B build -G Ninja -DWENDRY_TESTS=ON -DWENDRY_BENCH=ON -DWENDRY_SANITIZE=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900

# The suites whose code runs threads of its own (the audio device, the mixer, the music stream)
# once more under ThreadSanitizer, in a build of their own that holds little else.
cmake -S . -B build-tsan -G Ninja -DWENDRY_TESTS=ON -DWENDRY_BENCH=OFF -DWENDRY_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target thread_suites
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900

# The browser build (Emscripten) and its page in headless Chromium. WENDRY_WEB=0 leaves it out.
if [ "${WENDRY_WEB:-1}" != 0 ]; then
    wendry_install_packages "${WENDRY_WEB_TEST_PACKAGES[@]}"
    scripts/build-web.sh
    timeout 1200 tests/web/page_test.py --site build-web/site
fi

# The Windows game, cross-built with MinGW-w64, its suites and its packages under Wine on a
# private Xvfb (the end-to-end scripts start their own). WENDRY_WINDOWS=0 leaves it out.
if [ "${WENDRY_WINDOWS:-1}" != 0 ]; then
    wendry_install_packages "${WENDRY_WINDOWS_PACKAGES[@]}"
    scripts/build-windows.sh
    source tests/e2e/lib/wine.sh
    wine_prefix "$PWD/build-windows"
    status=0
    # A test that fails under Wine runs once more: now and then a Wine process ends at start,
    # before the test's own code runs (no output, a few milliseconds). A real failure fails twice.
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:2 || status=$?
    wine_stop
    [ "$status" = 0 ] || exit "$status"
fi

if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DWENDRY_FUZZ=ON -DWENDRY_TESTS=OFF -DWENDRY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-fuzz -j "$jobs" --target fuzz_all
    scripts/fuzz.sh build-fuzz "${WENDRY_FUZZ_SECONDS:-5}"
else
    echo "clang++ not found: fuzz targets skipped"
fi
echo "All tests passed."
