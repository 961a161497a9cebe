#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A room keeps everything it changes in its one state object (the PC's
# machine, toolkit_state, game_state), which its reset() gives back to the
# program's initial values; so a test or a benchmark that calls the three
# resets starts fresh, and a new variable cannot be left out of them. This
# lists the objects the room's libraries define in writable memory (.bss,
# .data, thread-local) and fails on any other than the state object: a
# variable at namespace scope, in an anonymous namespace or static inside a
# function.
#   tests/project/one_state_test.sh <library.a> <room: pc, toolkit or game> [library.a...]
# (the further libraries: the room's own beside the first, as the PC's fonts).
# A variable found here belongs in a struct of the room's state (see
# pc/machine.h, toolkit/state.h, game/state.h). A constant the compiler must
# keep in writable memory (a const std::string: its type has a destructor) or
# one that holds nothing between calls goes into `allowed` below, with why.
set -u
lib=$1
room=$2
shift 2

case $room in
pc) state="pc::(anonymous namespace)::the_machine" ;;
*) state="${room}::${room}_state" ;;
esac
allowed=$state
case $room in
pc)
    # The run host forwards to the real host and keeps nothing of its own
    # (its clock is the machine's replay.now_us): only its virtual table
    # pointer is written, as the program loads.
    # The signal noted by the handler, which may touch nothing but a
    # volatile sig_atomic_t of its own; check_signals() takes it.
    # The sound's band-limited pulse and step tables: a constant, computed at
    # its first use.
    # The stroked font's glyphs traced at one size: made from the constant
    # font tables and the size alone, they come out the same whatever ran
    # before.
    allowed="$allowed
pc::(anonymous namespace)::the_run_host
pc::(anonymous namespace)::noted
pc::(anonymous namespace)::kernel()::k
pc::(anonymous namespace)::glyphs_of_size(int, int, int, int)::cache"
    ;;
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

for l in "$lib" "$@"; do
    [ -f "$l" ] || { echo "FAIL: no library $l"; exit 1; }
done
# nm's System V format: name|value|class|type|size|line|section.
found=$(nm -C --defined-only -f sysv "$lib" "$@" 2>/dev/null | awk -F'|' '
    { name = $1; sub(/ +$/, "", name); section = $7; gsub(/[ \t]/, "", section) }
    section !~ /^\.(bss|data|tbss|tdata)/ || section ~ /^\.data\.rel\.ro/ { next }
    # What the compiler and the sanitizers add beside the program itself:
    # guards of static initialisation, the standard library, ASan ODR indicators.
    name ~ /^(guard variable for |std::|__gnu_cxx::|DW\.ref\.|\.|__odr_asan\.|__asan_|__ubsan_)/ { next }
    { print name }' | sort -u)

# grep takes each line of $allowed as one name.
bad=$(printf '%s\n' "$found" | grep -vxF -- "$allowed")
if [ -n "$bad" ]; then
    printf '%s\n' "$bad" | sed "s|^|FAIL: $lib${1:+ and the others}: |; s|\$| is kept outside $state: reset() does not reach it|"
    exit 1
fi
printf '%s\n' "$found" | grep -qxF -- "$state" || { echo "FAIL: $lib defines no $state"; exit 1; }
echo "ok: $room keeps its state in $state"
