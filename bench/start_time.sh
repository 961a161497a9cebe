#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# How long Tumblox takes from its start to the first frame in its window, as
# the program itself measures it (TUMBLOX_TIMING=1: a monotonic clock read at
# its entry and at the first frame presented). Starts it RUNS times in a
# virtual X display and prints each figure and their median. Goal: at most
# 100 ms.
# Usage: bench/start_time.sh [path/to/tumblox] [runs]   (needs Xvfb)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
runs=${2:-11}

dir=$(mktemp -d)
display=$((60 + $$ % 100))
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
cleanup() {
    [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null || true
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
    TUMBLOX_TIMING=1 "$program" - >/dev/null 2>timing.txt &
    pid=$!
    for t in $(seq 100); do
        grep -q "first frame presented" timing.txt 2>/dev/null && break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    for t in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    ms=$(sed -n 's/.*first frame presented \([0-9.]*\) ms.*/\1/p' timing.txt)
    [ -n "$ms" ] || { echo "run $i: no frame"; exit 1; }
    figures="$figures $ms"
done
echo "start to first frame, each run (ms):$figures"
echo "$figures" | tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {printf "start to first frame, median of %d: %.1f ms\n", NR, v[int((NR + 1) / 2)]}'
