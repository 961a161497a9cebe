#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as a new player meets it, on Debian 12, 13 and
# unstable. For each release, on one fresh tree of it tools/debian-package.sh
# builds the package and its source (that release's lintian must report
# nothing, at its pedantic level too); on a second one apt-get installs it,
# and an ordinary user plays under Xvfb: the window appears, Ctrl+Q ends the
# game with exit code 0, the user's folder holds the data files and keeps what
# is in it across runs. The installed desktop entry, AppStream entry and
# manual page are validated.
#
#   tests/project/package_test.sh [RELEASE...]     (as root, a few minutes a release)
#
# The releases are 12, 13 and unstable (their code names are taken too); by
# default SUITES, or else all three. Each release has its own two trees,
# DIR/deb12-package-a and -b, DIR/deb13-package-a and -b and
# DIR/debsid-package-a and -b, where DIR is PACKAGE_TREES (by default /tmp).
# The releases are tested side by side, each into its own log beside its
# trees, which is shown when it is done; the last lines say which release
# passed and which failed. Each tree is made once with debootstrap by
# tools/fresh-debian.sh (FRESH_DEBIAN names another), which runs on a clone of
# the checkout's committed HEAD. Inside tree B the script runs itself as
#   tests/project/package_test.sh --install-and-play DEB
set -eu

fail() {
    echo "package test: FAILED: $*" >&2
    exit 1
}

# In tree B, as root: install the package, then play as an ordinary user.
install_and_play() {
    deb=$1
    export DEBIAN_FRONTEND=noninteractive
    # A tree used before: the package and what it brought go first, so the
    # install below must find every dependency itself.
    dpkg --purge tumblox >/dev/null 2>&1 || true
    apt-get autoremove --purge -y -q >/dev/null
    case $(dpkg-deb -f "$deb" Depends) in
    *-dev*) fail "the package depends on a -dev package: $(dpkg-deb -f "$deb" Depends)" ;;
    esac
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "$deb"
    echo "Depends: $(dpkg-deb -f "$deb" Depends)"
    built_using=$(dpkg-deb -f "$deb" Built-Using)
    case $built_using in
    *console-data*hershey-fonts*) echo "Built-Using: $built_using" ;;
    *) fail "Built-Using does not name the fonts' sources: $built_using" ;;
    esac
    version=$(/usr/games/tumblox --version) || fail "tumblox --version: exit code $?"
    [ "$version" = "Tumblox $(dpkg-deb -f "$deb" Version)" ] || fail "tumblox --version: $version"
    echo "tumblox --version: $version"
    apt-get install -y -q --no-install-recommends xvfb xauth xdotool x11-utils desktop-file-utils appstream man-db \
        >/dev/null
    id player >/dev/null 2>&1 || useradd -m player
    rm -rf /home/player/.local/share/tumblox

    for size in 16 32 48 64 128 256; do
        [ -f "/usr/share/icons/hicolor/${size}x$size/apps/tumblox.png" ] || fail "no ${size}x$size icon"
    done
    # The clone is root's own; the player runs a copy of this script, in a
    # login shell, so the path is the one /etc/profile gives every user.
    install -m 755 "$0" /tmp/tumblox-package-test.sh
    runuser -l player -c "sh /tmp/tumblox-package-test.sh --play-twice"

    echo "== desktop-file-validate /usr/share/applications/tumblox.desktop"
    desktop-file-validate /usr/share/applications/tumblox.desktop || fail "desktop-file-validate"
    echo "desktop-file-validate: passed"
    # AppStream finds the entry by its file name, the component id in it.
    metainfo=/usr/share/metainfo/org.example.tumblox.metainfo.xml
    [ -f "$metainfo" ] || fail "no $metainfo: $(ls /usr/share/metainfo)"
    grep -q "<id>org.example.tumblox</id>" "$metainfo" || fail "$metainfo has another id: $(grep '<id>' "$metainfo")"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -f "/usr/share/applications/$launchable" ] || fail "the AppStream entry launches '$launchable', not installed"
    # The developer is the package's maintainer.
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    grep -qF "<name>${maintainer% <*}</name>" "$metainfo" || fail "the AppStream entry's developer is not $maintainer"
    # AppStream 1.0 asks for a <developer>, which 0.16 (Debian 12) does not
    # know yet: its remark "unknown-tag developer" is allowed there, and no
    # other remark anywhere.
    appstream=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
    for options in --no-net "--no-net --pedantic"; do
        echo "== appstreamcli $appstream validate $options $metainfo"
        # shellcheck disable=SC2086 # the options are two words
        appstreamcli validate $options "$metainfo" >/tmp/tumblox-appstream.txt 2>&1 ||
            fail "appstreamcli validate $options: $(cat /tmp/tumblox-appstream.txt)"
        cat /tmp/tumblox-appstream.txt
        remarks=$(grep -E '^ *[EWIP]: ' /tmp/tumblox-appstream.txt) || true
        if dpkg --compare-versions "$appstream" lt 1.0; then
            remarks=$(echo "$remarks" | grep -v ': unknown-tag developer$') || true
        fi
        [ -z "$remarks" ] || fail "appstreamcli validate $options remarks: $remarks"
    done
    echo "== man --warnings -l /usr/share/man/man6/tumblox.6.gz"
    man --warnings -l /usr/share/man/man6/tumblox.6.gz >/tmp/tumblox.6.txt 2>/tmp/tumblox.6.err || fail "man"
    [ ! -s /tmp/tumblox.6.err ] || fail "man warns: $(cat /tmp/tumblox.6.err)"
    grep -q "GAMEPAD" /tmp/tumblox.6.txt || fail "the manual page lacks its gamepad section"
    grep -q -- "--help" /tmp/tumblox.6.txt || fail "the manual page does not list --help"
    grep -q "GPL-2.0-or-later" "$metainfo" || fail "the AppStream entry names no licence"
    grep -q "^License: GPL-2+" /usr/share/doc/tumblox/copyright || fail "the copyright file names no licence"
    echo "man: $(wc -l </tmp/tumblox.6.txt) lines, no warnings"
    echo "package test: passed"
}

# As the player: one game, ended with Ctrl+Q, in a fresh X display.
play_once() {
    # Xvfb takes a display that is free, and names it when it is ready: the
    # trees of the releases tested side by side share the host's X sockets.
    rm -f "$HOME/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$HOME/display" >/dev/null 2>&1 &
    xvfb=$!
    i=0
    until [ -s "$HOME/display" ] && xdpyinfo -display ":$(cat "$HOME/display")" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
    done
    DISPLAY=":$(cat "$HOME/display")"
    export DISPLAY
    command -v tumblox >/dev/null || fail "tumblox is not on the path: $PATH"
    tumblox >"$HOME/run.txt" 2>&1 &
    game=$!
    window=""
    i=0
    while [ -z "$window" ]; do
        i=$((i + 1)); [ $i -lt 100 ] || { kill $game $xvfb; fail "no window appeared: $(cat "$HOME/run.txt")"; }
        sleep 0.1
        window=$(xdotool search --name '^Tumblox$' 2>/dev/null | head -1) || true
    done
    echo "the window appeared: $(xwininfo -id "$window" | awk '/Width:|Height:/{printf "%s ", $2}')"
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key ctrl+q
    code=0
    wait $game || code=$?
    kill $xvfb
    wait $xvfb 2>/dev/null || true
    [ $code -eq 0 ] || fail "Ctrl+Q ended the game with exit code $code: $(cat "$HOME/run.txt")"
    grep -qx "Have a nice day !" "$HOME/run.txt" || fail "no farewell: $(cat "$HOME/run.txt")"
    echo "Ctrl+Q: exit code 0, \"$(tail -1 "$HOME/run.txt")\""
}

play_twice() {
    folder=$HOME/.local/share/tumblox
    play_once
    for f in tumblox.hlp tumblox1 tumblox2 tumblox3 tumblox4 tumblox5 tumblox6; do
        [ -f "$folder/$f" ] || fail "$folder has no $f"
    done
    echo "$folder: $(ls "$folder" | tr '\n' ' ')"
    # What the player has there stays: an Experts list, an edited help text.
    printf 'high   2400 first expert                             5.3.95 \r\n' >"$folder/tumblox.hi1"
    printf 'EDITED BY THE PLAYER\r\n' >>"$folder/tumblox.hlp"
    play_once
    grep -q "first expert" "$folder/tumblox.hi1" || fail "the Experts list was lost"
    grep -q "EDITED BY THE PLAYER" "$folder/tumblox.hlp" || fail "the edited help text was replaced"
    echo "a second run keeps the Experts list and the edited help text"
}

case ${1:-} in
--install-and-play) install_and_play "$2"; exit ;;
--play-twice) play_twice; exit ;;
esac

# On the host, as root: one release, built on its tree A and played on its
# tree B.
test_release() {
    release=$1
    a=$2
    b=$3
    for tree in "$a" "$b"; do
        [ -f "$tree/.base-ready" ] || SUITE=$release "$fresh" "$tree" -- true || return 1
        rm -rf "$tree"/tmp/run.* "$tree/tmp/tumblox-deb"  # earlier runs' clones and packages
    done
    echo "== building the package on $a"
    SUITE=$release "$fresh" "$a" -- tools/debian-package.sh /tmp/tumblox-deb || return 1
    deb=$(ls "$a"/tmp/tumblox-deb/tumblox_*_*.deb | grep -v dbgsym) || return 1
    mkdir -p "$b/tmp/tumblox-deb"
    cp "$deb" "$b/tmp/tumblox-deb/" || return 1
    echo "== installing $(basename "$deb") on $b and playing it"
    SUITE=$release "$fresh" "$b" -- tests/project/package_test.sh --install-and-play "/tmp/tumblox-deb/$(basename "$deb")"
}

cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"
fresh=${FRESH_DEBIAN:-tools/fresh-debian.sh}
[ -x "$fresh" ] || fail "no $fresh: set FRESH_DEBIAN"
trees=${PACKAGE_TREES:-/tmp}
# shellcheck disable=SC2086 # SUITES is a list
[ $# -gt 0 ] || set -- ${SUITES:-12 13 unstable}
# The releases, each once: 12 and 13 by number, unstable by name; the trees
# of unstable are named after its code name, sid.
releases=""
for release in "$@"; do
    case $release in
    12 | bookworm) release=12 ;;
    13 | trixie) release=13 ;;
    unstable | sid) release=unstable ;;
    *) fail "a release is 12, 13 or unstable, not '$release'" ;;
    esac
    case "$releases " in
    *" $release "*) ;;
    *) releases="$releases $release" ;;
    esac
done
trees_of() {
    case $1 in
    unstable) echo "$trees/debsid-package" ;;
    *) echo "$trees/deb$1-package" ;;
    esac
}

mkdir -p "$trees"
for release in $releases; do
    log="$(trees_of "$release").log"
    echo "== Debian $release: building, installing and playing (log: $log)"
    (
        code=0
        test_release "$release" "$(trees_of "$release")-a" "$(trees_of "$release")-b" >"$log" 2>&1 || code=$?
        echo "$code" >"$log.code"
    ) &
done
wait

for release in $releases; do
    log="$(trees_of "$release").log"
    echo "==== Debian $release ($log)"
    cat "$log"
done
failed=""
for release in $releases; do
    log="$(trees_of "$release").log"
    code=$(cat "$log.code" 2>/dev/null) || code="?"
    if [ "$code" = 0 ] && tail -n 1 "$log" | grep -qx "package test: passed"; then
        echo "package test: Debian $release: passed"
    else
        echo "package test: Debian $release: FAILED (exit code $code; see $log)"
        failed="$failed $release"
    fi
done
[ -z "$failed" ] || fail "on Debian$failed"
echo "package test: passed on Debian$releases"
