#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# One release, one version and one date: the build's version, the newest
# entries of debian/changelog and NEWS, the manual page's title line and the
# AppStream entry's newest release all name the same.
#   tests/project/release_test.sh <source directory> <version> <configured AppStream entry>
set -u
top=$1
version=$2
metainfo=$3
fail() { echo "FAIL: $*"; exit 1; }

changelog_version=$(sed -n '1s/^tumblox (\([^)]*\)).*/\1/p' "$top/debian/changelog")
changelog_date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$top/debian/changelog" | head -1)" +%F) ||
    fail "debian/changelog's first entry has no date"
[ "$changelog_version" = "$version" ] || fail "debian/changelog is at $changelog_version, the build at $version"

# .TH TUMBLOX 6 <date> "Tumblox <version>" ...
man_line=$(grep '^\.TH ' "$top/dist/tumblox.6")
[ "$(echo "$man_line" | awk '{print $4}')" = "$changelog_date" ] || fail "manual page: $man_line, changelog: $changelog_date"
echo "$man_line" | grep -qF "\"Tumblox $version\"" || fail "manual page: $man_line, version $version"

release=$(grep -m1 '<release ' "$metainfo")
echo "$release" | grep -qF "version=\"$version\" date=\"$changelog_date\"" ||
    fail "AppStream entry: $release, changelog: $version of $changelog_date"

news=$(grep -m1 '^Tumblox [0-9]' "$top/NEWS")
[ "$news" = "Tumblox $version ($changelog_date)" ] || fail "NEWS begins with \"$news\", changelog: $version of $changelog_date"
echo "ok: release $version of $changelog_date in the changelog, NEWS, the manual page and the AppStream entry"
