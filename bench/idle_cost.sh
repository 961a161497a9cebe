#!/bin/sh
# What Tumblox costs the processor while nobody types: paused, with a menu
# open, and while a game runs at level 1. Each figure is the share of one
# core over 10 seconds, read from /proc. Goal: at most 1 % paused or in a
# menu, at most 3 % playing.
# Usage: bench/idle_cost.sh [path/to/tumblox]   (needs Xvfb and xdotool)
set -eu
program=$(realpath "${1:-build/tumblox}")
data=$(realpath "$(dirname "$0")/../data")
dir=$(mktemp -d)
display=":$((60 + $$ % 100))"
cleanup() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
sleep 1
cp "$data"/* "$dir"/ 2>/dev/null || true
cd "$dir"
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
pid=$!
window=""
for i in $(seq 50); do
    window=$(xdotool search --name '^Tumblox$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 2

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
