#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes docs/screenshot.png from the real program in a real (virtual) X
# window: a few pieces played, then paused. Needs Xvfb, xdotool, xwd, netpbm.
# Usage: tools/screenshot.sh [path/to/tumblox] [output.png]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$top/build/tumblox}")
out=$(realpath -m "${2:-$top/docs/screenshot.png}")
# An Experts list to show.
prepare() {
    entry() { printf 'high %6d %-40s %-8s\r\n' "$1" "$2" "$3"; }
    {
        entry 8410 "Rows vanish, the expert remains" "20.12.26"
        entry 5120 "I love Fallix !" " 3.11.26"
        entry 2270 "Turn first, then drop" "12.10.26"
    } > tumblox.hi1
}
. "$top/tools/xsession.sh"
play() { xdotool key --delay 80 "$@"; sleep 0.5; }
xdotool key space; sleep 0.6
play Left Left Left Left Down
play Right Right Right Right Down
play Up Left Left Down
play Up Right Right Right Down
play Left Down
play Up Up Right Down
play Left Left Left Left Left Down
sleep 1.2
xdotool key F1
sleep 0.5
xdotool mousemove 1399 999
sleep 0.3
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END {print x, y, w, h}')
set -- $geometry
xwd -silent -root | xwdtopnm 2>/dev/null | pamcut -left "$1" -top "$2" -width "$3" -height "$4" | pnmtopng > "$out"
echo "wrote $out"
