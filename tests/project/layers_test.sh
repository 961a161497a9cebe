#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The rooms' arrows point one way: game -> toolkit -> the PC <- the hosts.
# A file that includes a header of a room above it, or of a host below the
# program's entry, fails here, with the line that does it:
#   the PC (pc/, its hosts/ apart) names no toolkit/, game/ or hosts/;
#   toolkit/ names no game/ and no host;
#   game/ names no host, but for the program's entry (game/main.cpp), which
#   picks the host it runs on.
# With a file of C++ as a second argument, checks that file as if it lay at
# the path of the third (the test's own check of the check).
#   tests/project/layers_test.sh <source directory> [FILE PATH]
set -u
top=$1

# rule ROOM EXCEPT PATTERN WHAT: every include line of ROOM's files (but
# those under EXCEPT) that names a header matching PATTERN is an upward one.
rule() {
    room=$1 except=$2 pattern=$3 what=$4
    find "$top/$room" -name '*.cpp' -o -name '*.h' | while read -r file; do
        rel=${file#"$top"/}
        [ -n "$except" ] && case $rel in "$except"*) continue ;; esac
        grep -n "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"\($pattern\)" "$file" |
            sed "s|^|$rel:|; s|\$|   ($what)|"
    done
}

upward() {
    rule pc "" "toolkit/\|game/\|hosts/" "the PC names a room above it"
    rule hosts "" "toolkit/\|game/" "a host names the toolkit or the game"
    rule toolkit "" "game/\|hosts/" "the toolkit names the game or a host"
    rule game "game/main.cpp" "hosts/" "the game names a host; only its entry picks one"
}

if [ $# -eq 3 ]; then
    # A planted file: the check must see it.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/$(dirname "$3")" "$scratch/pc" "$scratch/hosts" "$scratch/toolkit" "$scratch/game"
    cp "$2" "$scratch/$3"
    top=$scratch
fi

found=$(upward)
if [ -n "$found" ]; then
    echo "FAIL: includes that point up the rooms:"
    echo "$found"
    exit 1
fi
echo "ok: no file includes a room above its own"
