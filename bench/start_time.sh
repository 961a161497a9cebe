#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# How long Tumblox takes from its start to the first frame in its window:
# from the exec, the loader and the libraries' own start included, to the
# first picture seen at the X server (build/bench/x_input start). Starts it
# RUNS times in a virtual X display and prints each figure and their median.
# Goal: at most 100 ms. (TUMBLOX_TIMING=1 makes the program print its own
# figure, from its entry, after the loader.)
# Usage: bench/start_time.sh [path/to/tumblox] [runs]   (needs Xvfb)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
runs=${2:-11}
xin="$(dirname "$program")/bench/x_input"
[ -x "$xin" ] || { echo "no $xin (needs libxtst-dev, libxdamage-dev and libxfixes-dev)"; exit 1; }

dir=$(mktemp -d)
display=$((60 + $$ % 100))
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
cleanup() {
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
Xvfb ":$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
sleep 1
cp "$top"/data/* "$dir"/
cd "$dir"

figures=""
for i in $(seq "$runs"); do
    # A parameter skips the closing animation, so each run ends at once.
    ms=$(SDL_AUDIODRIVER=dummy "$xin" start Tumblox "$program" - | sed -n 's/^start: \([0-9.]*\) ms/\1/p')
    [ -n "$ms" ] || { echo "run $i: no frame"; exit 1; }
    figures="$figures $ms"
done
echo "start to first frame, each run (ms):$figures"
echo "$figures" | tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {printf "start to first frame, median of %d: %.1f ms\n", NR, v[int((NR + 1) / 2)]}'
