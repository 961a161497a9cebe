#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 60] [build directory]
# A crash or a sanitizer report ends the run with a non-zero status; the
# input that caused it is left in the build directory's fuzz-<target>/.
set -eu

seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$source_dir/build-fuzz}

cmake -S "$source_dir" -B "$build_dir" -DTUMBLOX_FUZZ=ON -DTUMBLOX_BENCH=OFF \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target fuzz_highscores fuzz_savegame -j 4

# Seeds: a well-formed file of each kind, so the fuzzer starts from inputs
# that reach past the first checks.
seed_highscores() {
    printf 'high   2400 first expert                             5.3.95 \r\n'
    printf 'a foreign line\r\n'
    printf 'high    500 second                                  12.12.95\r\n'
}
seed_savegame() {
    printf '3\r\n1200\r\n4\r\n7\r\n'
    i=0
    while [ $i -lt 200 ]; do printf '%d\r\n' $((i % 9)); i=$((i + 1)); done
}

for target in fuzz_highscores fuzz_savegame; do
    work="$build_dir/fuzz-$target"
    mkdir -p "$work/corpus"
    case $target in
        fuzz_highscores) seed_highscores >"$work/corpus/seed" ;;
        fuzz_savegame) seed_savegame >"$work/corpus/seed" ;;
    esac
    echo "== $target for $seconds s"
    (cd "$work" && "$build_dir/tests/game/fuzz/$target" -max_total_time="$seconds" \
        -max_len=65536 -print_final_stats=1 corpus)
done
echo "fuzzing done: no crash, no sanitizer report"
