#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Lighthouse's scores for the web page on its mobile preset (bench/lighthouse.mjs):
# builds the page when needed, installs Lighthouse from its lock file into
# bench/lighthouse/node_modules (no browser: it drives Debian's chromium) and
# prints the scores beside their goals. Exit 1 when a goal is missed.
#   bench/lighthouse.sh
set -e
cd "$(dirname "$0")/.."
. tools/deps.sh
need_packages $web_packages $web_test_packages
build_web_tree >/dev/null
(cd bench/lighthouse && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
exec node bench/lighthouse.mjs
