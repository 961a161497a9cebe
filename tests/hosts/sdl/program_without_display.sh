#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The real program on a machine without a display: it says why, plainly and
# first, then the VGA check refuses it with its own words; nothing else
# reaches the terminal (the libraries below SDL print their failures to find
# a Wayland or sound server when nothing runs, XDG_RUNTIME_DIR unset).
# --help and --version answer all the same, and leave nothing behind.
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/run"
cd "$dir/run"
fail() { echo "FAIL: $*"; exit 1; }

# A display number no X server answers on.
free=199
while [ -e "/tmp/.X$free-lock" ] || [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

# refused REASON [VAR=value]: stderr's reason, then stdout's refusal, alone.
refused() {
    reason=$1
    shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR "$@" "$program" </dev/null 2>&1)
    code=$?
    [ "$code" -eq 1 ] || fail "$*: exit code $code, wanted 1"
    wanted=$(printf '%s\nYou need VGA to run Visual Nodara !' "$reason")
    [ "$out" = "$wanted" ] || fail "$*: the terminal showed:
$out
wanted:
$wanted"
    [ "$(cat nodara.err)" = "$(printf 'Graphic error\r')" ] || fail "nodara.err holds: $(cat nodara.err)"
}
# answers OPTION: the program's answer, given without a display or a folder.
answers() {
    rm -f nodara.err
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$1" </dev/null 2>"$dir/stderr")
    code=$?
    [ "$code" -eq 0 ] || fail "$1: exit code $code, wanted 0: $out $(cat "$dir/stderr")"
    [ ! -s "$dir/stderr" ] || fail "$1 wrote to stderr: $(cat "$dir/stderr")"
    [ -z "$(ls)" ] || fail "$1 left files: $(ls)"
}
answers --version
printf '%s\n' "$out" | grep -qx 'Tumblox [0-9][0-9.]*' || fail "--version said: $out"
answers --help
[ "$(printf '%s\n' "$out" | head -1)" = 'Usage: tumblox [--help | --version | --record FILE | --replay FILE [--speed N]]' ] || fail "--help said: $out"
echo "ok: --help and --version answer without a display"

refused "Tumblox: cannot open the display :$free - is DISPLAY set?" DISPLAY=":$free"
refused "Tumblox: cannot open a display - DISPLAY is not set"
echo "ok: no display gives the reason and then the VGA message, nothing else"
