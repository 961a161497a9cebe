#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# What Tumblox costs the processor while somebody plays, how often it wakes,
# and how soon a key shows, each beside a plain SDL2 program with the game's
# window and hints (build/bench/peer_window) driven by the same key stream in
# the same X display right after it, which redraws on each key as many pixels
# as the game changed for a key in that state and plays the sounds the game
# played, each as long and as far from the first key, on a device opened and
# rested as the game's (both on SDL's dummy driver); and the start to the first
# picture and the memory then, beside the same peer. Keys go in through XTEST
# and frames are seen through DAMAGE at the X server (build/bench/x_input).
# Each share of a core is the processor time of all the program's threads over
# the stream, read in nanoseconds from /proc; each wake-up a time one of them
# slept and was woken (its voluntary context switches), a count that the
# load of the machine hardly moves. x_input tally reads them every 20 ms, so
# that a thread that ends meanwhile (the sound device's) counts too.
# Goals (bench/run.sh): under keys and with a key held at most 1.2 times the
# peer's wake-ups and 3 times its share (the game also draws the falls); the
# blanker at most one wake-up a frame and 0.5 %; start and memory (PSS) at
# most 1.3 times the peer's.
# Usage: bench/input_cost.sh [path/to/tumblox] [seconds per state]
#   (needs Xvfb and xdotool)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
seconds=${2:-10}
bench="$(dirname "$program")/bench"
peer="$bench/peer_window"
xin="$bench/x_input"
[ -x "$xin" ] || { echo "no $xin (needs libxtst-dev, libxdamage-dev and libxfixes-dev)"; exit 1; }
. "$top/tools/xsession.sh"

game_keys="Left Right Up"
letters="a b c d e f g h i j k l m n o p q r s t u v w x y z space"

# measure WHAT PID COMMAND...: the share of a core PID takes while COMMAND
# runs, and its wake-ups a second; COMMAND's output goes to last.txt.
measure() {
    what=$1 whom=$2
    shift 2
    "$xin" tally "$whom" taken.txt "$@" >last.txt
    awk -v what="$what" '/^cpu_ns:/ {c = $2} /^wakes:/ {w = $2} /^ns:/ {t = $2}
        END { printf "%-44s %5.2f %% of one core, %6.1f wake-ups a second\n", what ":", c / t * 100, w / t * 1e9 }' taken.txt
    # and each thread's share of them, by its name
    awk -v what="$what" '/^ns:/ {t = $2} /^thread / {n = $(NF - 1); name = substr($0, 8, length($0) - 7 - length(": " n " wakes")); list = list sprintf("%s %.1f, ", name, n / t * 1e9)}
        END { sub(/, $/, "", list); printf "  wake-ups by thread, %s: %s\n", what, list }' taken.txt
}

# The pixels the game changed for each key of the last measure, from the
# frames x_input watched meanwhile (frames.txt) and the presses sent (last.txt).
pixels_a_key() {
    awk -v p="$(awk '/^pixels:/ {p = $2} END {print p + 0}' frames.txt)" \
        '/^presses:/ {n = $2} END {printf "%d", (n > 0 ? p / n : 0)}' last.txt
}

# watched WHAT PID COMMAND...: measure, while x_input counts the frames.
watched() {
    "$xin" watch "$window" "$seconds" >frames.txt &
    watcher=$!
    measure "$@"
    wait "$watcher" || true
}

# window_of PID NAME: the window called NAME of process PID, once it is
# there; none (and false) when the program ended first or none came within
# 30 s (a start can take seconds on a machine busy with other builds).
window_of() {
    for i in $(seq 300); do
        found=$(xdotool search --pid "$1" --name "^$2\$" 2>/dev/null | head -1) && [ -n "$found" ] && { echo "$found"; return; }
        state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo gone)
        case $state in Z | X | gone) echo "the window $2 did not come: its program ended" >&2; return 1 ;; esac
        sleep 0.1
    done
    echo "no window $2 within 30 s" >&2
    return 1
}

end_game() {
    if [ -n "${pid:-}" ]; then
        kill "$pid" 2>/dev/null || true
        for i in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=""
}

# The sounds the game played in the last measure, for the peer to play the
# same: from the pieces the game queued (sounds.txt: each one's steady time
# and length in microseconds, and what was queued before it), each sound that
# began on an empty queue, from the first key of the stream (last.txt), and
# its length, in milliseconds (peer_sounds.txt).
sounds_of_last() {
    first=$(sed -n 's/^first press: //p' last.txt)
    awk -v first="${first:-0}" '$3 == 0 || n == 0 { if (n) print s, l; s = ($1 - first) / 1000; l = 0; ++n }
        { l += $2 / 1000 } END { if (n) print s, l }' sounds.txt >peer_sounds.txt 2>/dev/null || : >peer_sounds.txt
    awk -v what="$1" -v s="$seconds" '$1 < s * 1000 && $1 + $2 > 0 { ++n; l += $2 }
        END { printf "sounds, %s: %d, %.0f ms of them\n", what, n, l }' peer_sounds.txt
}

# A fresh game, paused at level 1, its window focused (the last one ended
# first); it notes each piece of sound it queues in sounds.txt.
fresh_game() {
    end_game
    rm -f sounds.txt
    SDL_AUDIODRIVER=dummy TUMBLOX_SOUND_LOG="$PWD/sounds.txt" "$program" - >/dev/null 2>&1 &
    pid=$!
    window=$(window_of "$pid" Tumblox) || exit 1
    xdotool windowfocus --sync "$window"
    sleep 1.5  # past the sound device's quiet second after the first frame
}

# The peer, drawing PIXELS on each key (0: the whole window), and playing
# the sounds of a file when one is named, focused. Its sound device is the
# game's, SDL's dummy one: the same thread taking the same buffers, unheard.
start_peer() {
    for try in 1 2; do
        SDL_AUDIODRIVER=dummy "$peer" "$@" &
        peer_pid=$!
        pw=$(window_of "$peer_pid" "Peer window") && break
        kill "$peer_pid" 2>/dev/null || true
        wait "$peer_pid" 2>/dev/null || echo "the peer ended with exit code $? (try $try)" >&2
        [ "$try" -lt 2 ] || exit 1
    done
    xdotool windowfocus --sync "$pw"
    sleep 1
}

end_peer() {
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
}

# The game running at level $1 (from level 1, "+" while paused).
playing_at() {
    fresh_game
    [ "$1" -gt 1 ] && xdotool key --delay 15 $(yes plus | head -n $(($1 - 1)))
    xdotool key space
    sleep 0.5
}

# The key stream: x_input runs it under its tally, as a program of its own.
stream="stream 10 $seconds 7"

# against_peer WHAT COMMAND...: the peer under the same COMMAND, redrawing
# what the game's last measure changed for each key and playing the sounds
# it played, at the same times from the first key.
against_peer() {
    state=$1
    shift
    area=$(pixels_a_key)
    sounds_of_last "$state"
    start_peer "$area" "$PWD/peer_sounds.txt"
    measure "peer: $state" "$peer_pid" "$@"
    echo "pixels a key, $state: $area"
    end_peer
}

for level in 1 10 50 100; do
    playing_at "$level"
    watched "10 keys a second, level $level" "$pid" "$xin" $stream $game_keys
    end_game
    against_peer "10 keys a second, level $level" "$xin" $stream $game_keys
done
playing_at 50
watched "a key held, level 50" "$pid" "$xin" hold Left "$seconds"
sed -n "s/^the server's repeats a second: /the X server's repeats a second, a key held: /p" last.txt
end_game
against_peer "a key held, level 50" "$xin" hold Left "$seconds"
# The same without the X server's repeats: what the game's own rules cost
# with a key held, its own repeats and the clock's ticks.
playing_at 50
measure "a key held, level 50, unrepeated" "$pid" "$xin" hold Left "$seconds" unrepeated
end_game

fresh_game
xdotool key ctrl+s
sleep 1
watched "the blanker" "$pid" sleep "$seconds"
awk -v s="$seconds" '/^frames:/ {printf "the blanker: %.1f frames a second over %d s\n", $2 / s, s}' frames.txt

fresh_game
xdotool key Escape F1
sleep 1
watched "the editor, 10 keys a second typed" "$pid" "$xin" $stream $letters
end_game
against_peer "the editor, 10 keys a second typed" "$xin" $stream $letters

# Key to frame. While pieces fall the frame that counts is the one that shows
# the key's own move, found within the well's columns of the window.
fresh_game
echo "key to frame, paused, F9: $("$xin" latency "$window" 60 F9)"
width=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
scale=$((width / 640))
[ "$scale" -ge 1 ] || scale=1
well="$((180 * scale)) $((380 * scale - 1))"
xdotool key space
sleep 0.5
echo "key to frame, playing at level 1, Left and Right: $("$xin" moved "$window" 60 $well)"
playing_at 50
echo "key to frame, playing at level 50, Left and Right: $("$xin" moved "$window" 60 $well)"
end_game

start_peer 0
echo "peer: key to frame: $("$xin" latency "$pw" 60 F9)"
end_peer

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
    printf "%s: proportional memory at the first picture, median of 11: %s kB\n" "$who" \
        "$(sed -n 's/^pss: \([0-9]*\) kB/\1/p' starts_$who.txt | median)"
done
