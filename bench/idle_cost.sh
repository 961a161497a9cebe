#!/bin/sh
# What Tumblox costs the processor while nobody types: paused, with a menu
# open, and while a game runs at level 1. Each figure is the share of one
# core over 10 seconds, read from /proc. Goal: at most 1 % paused or in a
# menu, at most 3 % playing.
# Usage: bench/idle_cost.sh [path/to/tumblox]   (needs Xvfb and xdotool)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
. "$top/tools/xsession.sh"
sleep 1

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
measure() {
    before=$(cpu_ticks)
    sleep 10
    after=$(cpu_ticks)
    hz=$(getconf CLK_TCK)
    awk -v d=$((after - before)) -v hz="$hz" -v what="$1" 'BEGIN { printf "%-28s %5.2f %% of one core\n", what, d / hz / 10 * 100 }'
}

measure "paused, nothing typed:"
xdotool key --window "$window" Escape Return
sleep 1
measure "File menu open:"
xdotool key --window "$window" Escape Escape space
sleep 1
measure "playing at level 1:"
