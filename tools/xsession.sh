# SPDX-License-Identifier: GPL-2.0-or-later
# Starts a virtual X display and Tumblox in it, in a fresh folder holding the
# data files; sourced by the scripts that watch the real window.
# In: program, top (the repository). Out: dir, pid, window, DISPLAY; a trap
# ends both and removes the folder. Before starting, a script may define
# prepare(), run in the new folder.
dir=$(mktemp -d)
display=$((60 + $$ % 100))
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
# The program ends before its display does: one whose display vanishes while
# it closes its window can hang there.
cleanup() {
    if [ -n "${pid:-}" ]; then
        kill "$pid" 2>/dev/null || true
        for i in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    fi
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
if command -v prepare >/dev/null 2>&1; then prepare; fi
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
pid=$!
window=""
for i in $(seq 50); do
    window=$(xdotool search --name '^Tumblox$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1
