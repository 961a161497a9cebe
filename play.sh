#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the game when needed and starts it in play/, where its high scores,
# saved game and pictures stay between runs. It builds the program alone and
# installs only what building it needs: the tests are test.sh's.
set -e
cd "$(dirname "$0")"
. tools/deps.sh
need_packages $build_packages
# A first build tree leaves the tests out, which need GoogleTest; test.sh
# configures them in later.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTING=OFF -DTUMBLOX_BENCH=OFF
cmake --build build -j "$(nproc)" --target tumblox
mkdir -p play
for f in data/*; do
    [ -e "$f" ] || continue
    [ -e "play/$(basename "$f")" ] || cp "$f" play/
done
cd play
exec ../build/tumblox "$@"
