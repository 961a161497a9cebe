#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The installed command `tumblox`: it plays in the player's own folder, made
# and given the data files on the first run, keeping what is there after.
# Without a display the program stops at its VGA check, which shows where
# it ran: its error file lies in the folder it was started in. --help and
# --version answer at once, with exit code 0, and play nowhere.
#   tests/project/launcher_test.sh <build directory> <its bin directory, relative to the prefix> <version>
set -u
build=$1
bindir=$2
version=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$dir/usr" >/dev/null || fail "cmake --install"
launcher=$dir/usr/$bindir/tumblox

# play [VAR=value ...]: runs the launcher with a clean environment and an argument.
play() {
    out=$(env -i HOME="$dir/home" PATH=/usr/bin:/bin "$@" "$launcher" an-argument </dev/null 2>&1)
    code=$?
    [ "$code" -eq 1 ] || fail "exit code $code, wanted 1 (no display): $out"
    printf '%s\n' "$out" | grep -qx 'You need VGA to run Visual Nodara !' || fail "message was: $out"
}
holds_data() {
    for f in tumblox.hlp tumblox1 tumblox2 tumblox3 tumblox4 tumblox5 tumblox6 nodara.err; do
        [ -f "$1/$f" ] || fail "$1 has no $f"
    done
}

# answers OPTION: the launcher's answer to an option, which plays nowhere.
answers() {
    out=$(env -i HOME="$dir/home" PATH=/usr/bin:/bin "$launcher" "$1" </dev/null 2>&1)
    code=$?
    [ "$code" -eq 0 ] || fail "$1: exit code $code, wanted 0: $out"
    [ ! -e "$dir/home" ] || fail "$1 made the player's folder"
}
answers --version
[ "$out" = "Tumblox $version" ] || fail "--version said: $out"
answers --help
printf '%s\n' "$out" | head -1 | grep -qx 'Usage: tumblox \[--help | --version | --record FILE | --replay FILE \[--speed N\]\]' || fail "--help said: $out"
for word in TUMBLOX_HOME XDG_DATA_HOME --version "man 6 tumblox"; do
    printf '%s\n' "$out" | grep -qF -- "$word" || fail "--help does not mention $word: $out"
done

play
holds_data "$dir/home/.local/share/tumblox"
echo "EDITED" >>"$dir/home/.local/share/tumblox/tumblox.hlp"
rm "$dir/home/.local/share/tumblox/tumblox3"
play
grep -q EDITED "$dir/home/.local/share/tumblox/tumblox.hlp" || fail "the edited help text was replaced"
[ -f "$dir/home/.local/share/tumblox/tumblox3" ] || fail "a missing sample was not given back"

# A dangling link under a data name is left as it stands, and the game starts.
rm "$dir/home/.local/share/tumblox/tumblox5"
ln -s "$dir/nowhere" "$dir/home/.local/share/tumblox/tumblox5"
play
[ -L "$dir/home/.local/share/tumblox/tumblox5" ] && [ ! -e "$dir/nowhere" ] ||
    fail "the dangling link under a data name was changed"
[ "$(cat "$dir/home/.local/share/tumblox/nodara.err")" = "$(printf 'Graphic error\r')" ] ||
    fail "the program did not run beside the dangling link"

play XDG_DATA_HOME="$dir/xdg"
holds_data "$dir/xdg/tumblox"
play TUMBLOX_HOME="$dir/elsewhere" XDG_DATA_HOME="$dir/xdg2"
holds_data "$dir/elsewhere"
[ ! -e "$dir/xdg2" ] || fail "TUMBLOX_HOME did not win over XDG_DATA_HOME"
rm -rf "$dir/home/.local/share/tumblox"
play XDG_DATA_HOME=relative/path
holds_data "$dir/home/.local/share/tumblox"
# --record FILE goes on with FILE named from where the launcher was started:
# the run (ended here by the missing display) is kept there, to its end.
mkdir -p "$dir/caller"
(cd "$dir/caller" && env -i HOME="$dir/home" PATH=/usr/bin:/bin "$launcher" --record run.tbr </dev/null >/dev/null 2>&1)
[ "$(head -1 "$dir/caller/run.tbr" 2>/dev/null)" = "Tumblox replay 1" ] || fail "--record run.tbr made no recording beside the caller"
tail -1 "$dir/caller/run.tbr" | grep -q ' end 1$' || fail "the recording does not end with the run's end: $(tail -1 "$dir/caller/run.tbr")"
echo "ok: the launcher answers --help and --version, plays in the player's folder and keeps what is there, and hands a recording's file on"
