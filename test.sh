#!/bin/sh
# Builds Tumblox and runs the whole test suite twice: in a normal build and in
# one with AddressSanitizer and UndefinedBehaviorSanitizer; then the web page
# in a headless browser.
set -e
cd "$(dirname "$0")"
. tools/deps.sh
need_packages $build_packages $test_packages $web_packages $web_test_packages
build_tree build
(cd build && ctest --output-on-failure -j "$(nproc)")
build_tree build-asan -DTUMBLOX_SANITIZE=ON -DTUMBLOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
build_web_tree
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 node --test tests/web/page.test.mjs tests/web/shell.test.mjs
