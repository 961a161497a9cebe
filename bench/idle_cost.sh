#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What Tumblox costs the processor while nobody types: paused, with a menu
# open, and while a game runs at level 1; and beside it, what a plain desktop
# window with the same size and hints costs while it waits for its events (the peer,
# build/bench/peer_window). Each figure is the share of one core over 10
# seconds: the processor time of all the program's threads, read in
# nanoseconds from /proc; and beside it their wake-ups a second (the times
# one of them slept and was woken: its voluntary context switches), which the
# load of the machine hardly moves; build/bench/x_input reads them every
# 20 ms, so that a thread that ends meanwhile counts too. Goals (bench/run.sh): paused and with a
# menu open no wake-up and at most 0.01 % (a millisecond in the ten seconds);
# playing at level 1 at most 10 wake-ups a second and 0.15 % (half as much
# again as when the goals were set: no peer does the game's work).
# Usage: bench/idle_cost.sh [path/to/tumblox]   (needs Xvfb, xdotool and
#   build/bench/x_input)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
peer="$(dirname "$program")/bench/peer_window"
xin="$(dirname "$program")/bench/x_input"
[ -x "$xin" ] || { echo "no $xin (needs libxtst-dev, libxdamage-dev and libxfixes-dev)"; exit 1; }
. "$top/tools/xsession.sh"
sleep 1

measure() {
    "$xin" tally "$2" taken.txt sleep 10
    awk -v what="$1" '/^cpu_ns:/ {c = $2} /^wakes:/ {w = $2} /^ns:/ {t = $2}
        END { printf "%-28s %5.3f %% of one core, %5.1f wake-ups a second\n", what, c / t * 100, w / t * 1e9 }' taken.txt
}

measure "paused, nothing typed:" "$pid"
xdotool key --window "$window" Escape Return
sleep 1
measure "File menu open:" "$pid"
xdotool key --window "$window" Escape Escape space
sleep 1
measure "playing at level 1:" "$pid"

if [ -x "$peer" ]; then
    "$peer" &
    peer_pid=$!
    sleep 1
    measure "plain window, waiting:" "$peer_pid"
    kill "$peer_pid" 2>/dev/null || true
    sleep 0.5
    kill -9 "$peer_pid" 2>/dev/null || true
fi
