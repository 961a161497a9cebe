#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the game when needed and starts it in play/, where its high scores,
# saved game and pictures stay between runs. It builds the program alone and
# installs only what building it needs: the tests are test.sh's.
#   ./play.sh [ARGUMENT...]   the arguments go to the program (--version, say)
# JOBS sets how many compilers run at once (default: one a processor).
set -e
cd "$(dirname "$0")"
if [ "${1:-}" = --help ]; then
    cat <<'EOF'
Usage: ./play.sh [--help | ARGUMENT...]
Builds Tumblox when needed (build/, without the tests) and plays it in the
folder play/, where the Experts list, the saved game, photos and printouts
stay between runs. Installs the Debian packages it needs. The arguments go
to the program: ./play.sh --version shows its version.

  --help    show this text and leave

JOBS=N runs N compilers at once (default: one a processor).
The keys are in the game's help text (F1).
EOF
    exit 0
fi
. tools/deps.sh
need_packages $build_packages
# A first build tree leaves the tests out, which need GoogleTest; test.sh
# configures them in later.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTING=OFF -DTUMBLOX_BENCH=OFF
cmake --build build -j "$jobs" --target tumblox
mkdir -p play
for f in data/*; do
    [ -e "$f" ] || continue
    [ -e "play/$(basename "$f")" ] || cp "$f" play/
done
cd play
exec ../build/tumblox "$@"
