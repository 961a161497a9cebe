#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The start-up prompt in a real terminal (a tmux pane): without a display the
# VGA check shows its message and waits for a key. Enter and a closed input
# (Ctrl+D) end it with exit code 1; Ctrl+C, SIGTERM and the terminal going
# away end it as signals do, with 128 + the signal's number.
set -u
program=$(readlink -f -- "$1")
command -v tmux >/dev/null 2>&1 || { echo "FAIL: needs tmux (tools/deps.sh installs it)"; exit 1; }
# A machine without pseudo-terminals (a chroot whose /dev lacks its devpts
# mount) can hold no terminal at all: nothing to try there.
[ -c /dev/pts/ptmx ] || { echo "SKIP: no pseudo-terminals here (/dev/pts is not mounted)"; exit 77; }
dir=$(mktemp -d)
sock="$dir/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Starts the program in a fresh pane; its exit code lands in $dir/code.
start() {
    rm -f "$dir/code"
    mkdir -p "$dir/run"
    # The shell ignores the hang-up, so it lives to write the program's code;
    # the program sets its own handlers.
    tmux -S "$sock" new-session -d -s prompt -x 100 -y 30 \
        "trap '' HUP; cd '$dir/run' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '$program'; echo \$? > '$dir/code'"
    for _ in $(seq 100); do
        tmux -S "$sock" capture-pane -p -t prompt 2>/dev/null | grep -q 'You need VGA to run Visual Nodara !' && return 0
        sleep 0.05
    done
    fail "no prompt in the terminal"
    return 1
}

# The program's process: the child of the pane's shell.
program_pid() { ps -o pid= --ppid "$(tmux -S "$sock" display -p -t prompt '#{pane_pid}')" | tr -d ' '; }

# Waits up to two seconds for the exit code; checks it.
expect_code() {
    what=$1 want=$2
    for _ in $(seq 40); do
        [ -s "$dir/code" ] && break
        sleep 0.05
    done
    code=$(cat "$dir/code" 2>/dev/null)
    [ "$code" = "$want" ] || fail "$what: exit code '${code:-none within 2 s}', wanted $want"
    [ "$code" = "$want" ] && echo "ok: $what ends the prompt with $want"
    tmux -S "$sock" kill-session -t prompt 2>/dev/null
    sleep 0.1
}

start && { tmux -S "$sock" send-keys -t prompt Enter; expect_code Enter 1; }
start && { tmux -S "$sock" send-keys -t prompt C-d; expect_code "a closed input (Ctrl+D)" 1; }
start && { tmux -S "$sock" send-keys -t prompt C-c; expect_code Ctrl+C 130; }
start && { sleep 0.3; kill -TERM "$(program_pid)"; expect_code SIGTERM 143; }
start && { sleep 0.3; kill -HUP "$(program_pid)"; expect_code SIGHUP 129; }
# The terminal itself goes away: the pane is closed under the program.
start && {
    pid=$(program_pid)
    tmux -S "$sock" kill-pane -t prompt
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then fail "the terminal went away and the program still waits"; kill -KILL "$pid"
    else echo "ok: the terminal going away ends the prompt"; fi
}
exit $failed
