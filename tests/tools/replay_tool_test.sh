#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The headless replayer plays every kept recording to its kept line.
#   replay_tool_test.sh TUMBLOX-REPLAY SOURCE-DIR
set -eu
tool=$1 source=$2
status=0
for file in "$source"/tests/replays/*.tbr; do
    name=$(basename "$file" .tbr)
    want=$(cat "$source/tests/replays/$name.line")
    # The program says goodbye first; the run's line is the last.
    if ! out=$("$tool" "$file" "$source/data"); then
        echo "FAIL $name: the replayer ended with an error"
        status=1
    elif got=$(printf '%s\n' "$out" | tail -n 1) && [ "$got" != "$want" ]; then
        echo "FAIL $name: $got, not $want"
        status=1
    else
        echo "ok   $name: $got"
    fi
done
exit $status
