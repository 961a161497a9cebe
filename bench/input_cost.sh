#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What Tumblox costs the processor while somebody plays, and how soon a key
# shows, each beside a plain SDL2 program with the game's window and hints
# that redraws on each key (build/bench/peer_window), driven by the same key
# stream in the same X display; and the start to the first picture and the
# memory then, beside the same peer. Keys go in through XTEST and frames are
# seen through DAMAGE at the X server (build/bench/x_input).
# Each share of a core is the processor time of all the program's threads over
# the stream, read in nanoseconds from /proc. Goals: at most 1.0 % in every
# state under keys and with a key held, the blanker at most 1.0 %; start and
# memory at most 1.3 times the peer's.
# Usage: bench/input_cost.sh [path/to/tumblox] [seconds per state]
#   (needs Xvfb and xdotool)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
seconds=${2:-10}
bench="$(dirname "$program")/bench"
peer="$bench/peer_window"
xin="$bench/x_input"
[ -x "$xin" ] || { echo "no $xin (needs libxtst-dev and libxdamage-dev)"; exit 1; }
. "$top/tools/xsession.sh"

game_keys="Left Right Up"
letters="a b c d e f g h i j k l m n o p q r s t u v w x y z space"

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%d", ns}'; }
now_ns() { date +%s%N; }

# measure WHAT PID COMMAND...: the share of a core PID takes while COMMAND runs.
measure() {
    what=$1 whom=$2
    shift 2
    c0=$(cpu_ns "$whom") t0=$(now_ns)
    "$@"
    c1=$(cpu_ns "$whom") t1=$(now_ns)
    awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v what="$what" \
        'BEGIN { printf "%-40s %5.2f %% of one core\n", what ":", c / t * 100 }'
}

# A fresh game, paused at level 1, its window focused (the last one ended first).
fresh_game() {
    if [ -n "${pid:-}" ]; then
        kill "$pid" 2>/dev/null || true
        for i in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    SDL_AUDIODRIVER=dummy "$program" - >/dev/null 2>&1 &
    pid=$!
    window=""
    for i in $(seq 50); do
        window=$(xdotool search --pid "$pid" --name '^Tumblox$' 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window"; exit 1; }
    xdotool windowfocus --sync "$window"
    sleep 1
}

# The game running at level $1 (from level 1, "+" while paused).
playing_at() {
    fresh_game
    [ "$1" -gt 1 ] && xdotool key --delay 15 $(yes plus | head -n $(($1 - 1)))
    xdotool key space
    sleep 0.5
}

stream() { "$xin" stream 10 "$seconds" 7 "$@"; }

for level in 1 10 50 100; do
    playing_at "$level"
    measure "10 keys a second, level $level" "$pid" stream $game_keys
done
playing_at 50
measure "a key held, level 50" "$pid" "$xin" hold Left "$seconds"
fresh_game
xdotool key ctrl+s
sleep 1
measure "the blanker" "$pid" sleep "$seconds"
fresh_game
xdotool key Escape F1
sleep 1
measure "the editor, 10 keys a second typed" "$pid" stream $letters

fresh_game
echo "key to frame, paused, F9: $("$xin" latency "$window" 60 F9)"
xdotool key space
sleep 0.5
echo "key to frame, playing at level 1, Left and Right: $("$xin" latency "$window" 60 Left Right)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

"$peer" &
peer_pid=$!
for i in $(seq 50); do
    pw=$(xdotool search --pid "$peer_pid" --name '^Peer window$' 2>/dev/null | head -1) && [ -n "$pw" ] && break
    sleep 0.1
done
xdotool windowfocus --sync "$pw"
sleep 1
measure "peer: 10 keys a second" "$peer_pid" stream $game_keys
measure "peer: a key held" "$peer_pid" "$xin" hold Left "$seconds"
echo "peer: key to frame: $("$xin" latency "$pw" 60 F9)"
kill "$peer_pid" 2>/dev/null || true
wait "$peer_pid" 2>/dev/null || true

# Start and memory: each program eleven times, the two taking turns, and
# the medians (other work on the machine spreads single starts widely).
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
: >starts_game.txt
: >starts_peer.txt
for i in $(seq 11); do
    SDL_AUDIODRIVER=dummy "$xin" start Tumblox "$program" - >>starts_game.txt || true
    SDL_AUDIODRIVER=dummy "$xin" start "Peer window" "$peer" >>starts_peer.txt || true
done
for who in game peer; do
    printf "%s: start to the first picture, median of 11: %s ms\n" "$who" \
        "$(sed -n 's/^start: \([0-9.]*\) ms/\1/p' starts_$who.txt | median)"
    printf "%s: memory at the first picture, median of 11: %s kB\n" "$who" \
        "$(sed -n 's/^memory: \([0-9]*\) kB/\1/p' starts_$who.txt | median)"
done
