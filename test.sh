#!/bin/sh
# Builds Tumblox and runs the whole test suite twice: in a normal build and in
# one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")"
. tools/deps.sh
need_packages $build_packages $test_packages
build_tree build
(cd build && ctest --output-on-failure -j "$(nproc)")
build_tree build-asan -DTUMBLOX_SANITIZE=ON -DTUMBLOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
