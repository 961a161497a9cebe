#!/bin/sh
# Builds Tumblox when needed and starts it in play/, where its high scores,
# saved game and pictures stay between runs.
set -e
cd "$(dirname "$0")"
. tools/deps.sh
need_packages $build_packages
build_tree build
mkdir -p play
for f in data/*; do
    [ -e "$f" ] || continue
    [ -e "play/$(basename "$f")" ] || cp "$f" play/
done
cd play
exec ../build/tumblox "$@"
