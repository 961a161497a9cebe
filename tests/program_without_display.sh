#!/bin/sh
# The real program on a machine without a display: the VGA check refuses it.
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" </dev/null)
code=$?
fail() { echo "FAIL: $*"; exit 1; }
[ "$code" -eq 1 ] || fail "exit code $code, wanted 1"
printf '%s\n' "$out" | grep -qx 'You need VGA to run Visual Nodara !' || fail "message was: $out"
[ "$(cat nodara.err)" = "$(printf 'Graphic error\r')" ] || fail "nodara.err holds: $(cat nodara.err)"
echo "ok: no display gives the VGA message"
