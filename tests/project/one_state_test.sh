#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A room keeps everything it changes in its one state object (toolkit_state,
# game_state), which its reset() gives back to the program's initial values;
# so a test or a benchmark that calls the three resets starts fresh, and a
# new variable cannot be left out of them. This lists the objects the room's
# library defines in writable memory (.bss, .data, thread-local) and fails on
# any other than the state object: a variable at namespace scope, in an
# anonymous namespace or static inside a function.
#   tests/project/one_state_test.sh <library.a> <room: toolkit or game>
# A variable found here belongs in a struct of the room's state (see
# toolkit/state.h, game/state.h). A constant the compiler must keep in
# writable memory (a const std::string: its type has a destructor) or one
# that holds nothing between calls goes into `allowed` below, with why.
set -u
lib=$1
room=$2

allowed="${room}::${room}_state"
case $room in
toolkit)
    # A row buffer that every call fills afresh before reading it: between
    # two calls it keeps only its capacity, so that a photo's 480 rows do not
    # allocate 480 times.
    allowed="$allowed
toolkit::pcx_scanline(int, unsigned char, std::vector<unsigned char, std::allocator<unsigned char> >&)::pixels"
    ;;
game)
    # File names and a message: const std::string.
    allowed="$allowed
game::kept_file[abi:cxx11]
game::(anonymous namespace)::list_file
game::(anonymous namespace)::previous_file
game::(anonymous namespace)::save_file
game::(anonymous namespace)::sorry_text"
    ;;
esac

[ -f "$lib" ] || { echo "FAIL: no library $lib"; exit 1; }
# nm's System V format: name|value|class|type|size|line|section.
found=$(nm -C --defined-only -f sysv "$lib" 2>/dev/null | awk -F'|' '
    { name = $1; sub(/ +$/, "", name); section = $7; gsub(/[ \t]/, "", section) }
    section !~ /^\.(bss|data|tbss|tdata)/ || section ~ /^\.data\.rel\.ro/ { next }
    # What the compiler and the sanitizers add beside the program itself:
    # guards of static initialisation, the standard library, ASan ODR indicators.
    name ~ /^(guard variable for |std::|__gnu_cxx::|DW\.ref\.|\.|__odr_asan\.|__asan_|__ubsan_)/ { next }
    { print name }' | sort -u)

# grep takes each line of $allowed as one name.
bad=$(printf '%s\n' "$found" | grep -vxF -- "$allowed")
if [ -n "$bad" ]; then
    printf '%s\n' "$bad" | sed "s|^|FAIL: $lib: |; s|\$| is kept outside ${room}_state: reset() does not reach it|"
    exit 1
fi
printf '%s\n' "$found" | grep -qxF -- "${room}::${room}_state" || { echo "FAIL: $lib defines no ${room}_state"; exit 1; }
echo "ok: $room keeps its state in ${room}_state"
