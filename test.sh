#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds Tumblox and runs the whole test suite twice: in a normal build and in
# one with AddressSanitizer and UndefinedBehaviorSanitizer; then the web page
# in a headless browser.
#   ./test.sh            everything
#   ./test.sh desktop    the two desktop suites alone, without the web page
# JOBS sets how many compilers and tests run at once (default: one a processor).
set -e
cd "$(dirname "$0")"
usage="Usage: ./test.sh [desktop | --help]
Builds Tumblox and runs its tests: the normal build (build/), the one with
AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then the web
page in headless chromium (build-web/). Installs the Debian packages it needs.

  desktop   the two desktop suites alone, without the web page
  --help    show this text and leave

JOBS=N runs N compilers and tests at once (default: one a processor)."
case ${1:-all} in
all) web=yes ;;
desktop) web=no ;;
--help) echo "$usage"; exit 0 ;;
*) echo "$usage" >&2; exit 2 ;;
esac
. tools/deps.sh
if [ $web = yes ]; then
    need_packages $build_packages $test_packages $web_packages $web_test_packages
else
    need_packages $build_packages $test_packages
fi
# Each test runs in a process of its own, in another order each run.
build_tree build -DBUILD_TESTING=ON -DTUMBLOX_BENCH=ON
(cd build && ctest --output-on-failure --schedule-random -j "$jobs")
build_tree build-asan -DBUILD_TESTING=ON -DTUMBLOX_SANITIZE=ON -DTUMBLOX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure --schedule-random -j "$jobs")
[ $web = yes ] || exit 0
build_web_tree
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
# Each file's tests in an order of their own each time, so that none leans
# on what another left behind; the seeds are printed, and
# TUMBLOX_TEST_ORDER=SEED repeats one (tests/hosts/web/order.mjs).
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 TUMBLOX_TEST_ORDER=${TUMBLOX_TEST_ORDER:-shuffle} node --test tests/hosts/web/*.test.mjs
