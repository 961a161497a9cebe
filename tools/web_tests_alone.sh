#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Shows that each browser test sets up what it needs itself: runs every test
# of tests/hosts/web alone (a node of its own, a browser and a server of its own),
# one after another, then every file with its tests last first and
# shuffled. Builds build-web/ and what the tests take from build/ first.
#   tools/web_tests_alone.sh [FILE.test.mjs ...]   (default: every file)
# TUMBLOX_TEST_ORDER=SEED repeats the shuffle a run printed. Exits 1 when a
# test failed; its output follows the list.
set -eu
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- tests/hosts/web/*.test.mjs
for f in "$@"; do
    [ -f "$f" ] || { echo "tools/web_tests_alone.sh: no test file $f" >&2; exit 2; }
done
. tools/deps.sh
need_packages $build_packages $test_packages $web_packages $web_test_packages
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTING=ON -DTUMBLOX_BENCH=ON
# The first screen's reference, and the window that F5 is timed against.
cmake --build build -j "$jobs" --target web_first_screen tumblox x_input
build_web_tree
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0

# Runs one node --test; passes when it printed "# pass N" and "# fail 0".
run() {
    want=$1 log=$2
    shift 2
    if "$@" >"$log" 2>&1 && grep -qx "# pass $want" "$log" && grep -qx "# fail 0" "$log"; then
        echo "ok   $label"
    else
        echo "FAIL $label"
        failed=$((failed + 1))
        cp "$log" "$logs/failed-$failed.log"
    fi
}

for f in "$@"; do
    TUMBLOX_TEST_ORDER=list node "$f" >"$logs/names"
    while IFS= read -r name; do
        # The name as a pattern that matches it alone.
        pattern="^$(printf '%s' "$name" | sed 's/[][\\.*^$+?(){}|/]/\\&/g')\$"
        label="alone: $f: $name"
        run 1 "$logs/run.log" env -u TUMBLOX_TEST_ORDER node --test --test-name-pattern "$pattern" "$f"
    done <"$logs/names"
done

count=0
for f in "$@"; do
    count=$((count + $(TUMBLOX_TEST_ORDER=list node "$f" | wc -l)))
done
label="last first: $*"
run "$count" "$logs/run.log" env TUMBLOX_TEST_ORDER=reverse node --test "$@"
seed=${TUMBLOX_TEST_ORDER:-shuffle}
label="shuffled ($seed): $*"
run "$count" "$logs/run.log" env TUMBLOX_TEST_ORDER="$seed" node --test "$@"
grep -h "^# order of " "$logs/run.log" "$logs"/failed-*.log 2>/dev/null | sort -u || true

[ "$failed" -eq 0 ] && { echo "every test passed alone, last first and shuffled"; exit 0; }
for log in "$logs"/failed-*.log; do
    echo "---- $log"
    cat "$log"
done
echo "$failed runs failed"
exit 1
