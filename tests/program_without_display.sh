#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The real program on a machine without a display: it says why, plainly and
# first, then the VGA check refuses it with its own words; nothing else
# reaches the terminal (the libraries below SDL print their failures to find
# a Wayland or sound server when nothing runs, XDG_RUNTIME_DIR unset).
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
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
refused "Tumblox: cannot open the display :$free - is DISPLAY set?" DISPLAY=":$free"
refused "Tumblox: cannot open a display - DISPLAY is not set"
echo "ok: no display gives the reason and then the VGA message, nothing else"
