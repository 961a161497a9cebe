#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every rename that replaces a file (the Experts list and its backup, the
# saved game, a photo, a picture printout, the editor's text and its backup)
# is followed by a sync of its folder before the program goes on, so a power
# loss cannot undo it. The unit tests that make each of these writes run
# under strace, which lists the renames and syncs they make.
#   tests/pc/folder_sync_test.sh <the unit_tests program>
set -u
tests=$1
command -v strace >/dev/null 2>&1 || { echo "FAIL: needs strace (tools/deps.sh installs it)"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The leak checker of a sanitizer build cannot run under a tracer; the unit
# tests check leaks on their own run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o "$log" -e trace=openat,close,fsync,rename,renameat,renameat2 "$tests" \
    --gtest_filter='GameFiles.aReplacedFileKeepsItsMode:ExpertsList.failedWriteKeepsThePreviousCompleteFile:Hardcopy.PrintScreenWritesThePictureNamedAfterThePort:Editor/SaveCrash.*' \
    >/dev/null 2>&1 || { echo "FAIL: the unit tests failed under strace"; exit 1; }
awk '
    # Descriptors open on a folder, so that a sync of one can be told from a file sync.
    /^openat\(.*O_DIRECTORY.*\) *= [0-9]+$/ { folder[$NF] = 1 }
    /^close\(/ { fd = $0; sub(/^close\(/, "", fd); sub(/\).*/, "", fd); delete folder[fd] }
    /^fsync\([0-9]+\) *= 0$/ {
        fd = $0; sub(/^fsync\(/, "", fd); sub(/\).*/, "", fd)
        if (fd in folder && pending != "") { synced++; pending = "" }
    }
    /^rename(at2?)?\(.*\) *= 0$/ {
        if (pending != "") { print "FAIL: no folder sync after " pending; bad = 1 }
        pending = $0; renames++
    }
    END {
        if (pending != "") { print "FAIL: no folder sync after " pending; bad = 1 }
        if (renames < 8) { print "FAIL: only " renames " renames seen"; bad = 1 }
        if (!bad) print "ok: each of " renames " replacing renames was followed by a sync of its folder"
        exit bad
    }' "$log"
