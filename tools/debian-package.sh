#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package tumblox_<version>_<arch>.deb and its source
# package from the files of this checkout (changed or new ones too, ignored
# ones not) and checks both with lintian, which must report nothing, not even
# at its pedantic level.
#   tools/debian-package.sh [output folder, default build-deb]
# Installs the Debian packages it needs when they are missing, as play.sh does.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$(realpath -m "${1:-build-deb}")
. tools/deps.sh
# debian/control's Build-Depends, and the tools that build and check:
# lintian validates the AppStream entry with appstreamcli when it is there.
need_packages build-essential debhelper dpkg-dev cmake pkgconf libsdl2-dev libpng-dev libx11-dev libgtest-dev \
    console-data hershey-fonts-data netpbm lintian appstream git

# A copy of the sources, so the build's files stay out of the checkout.
rm -rf "$out/src"
mkdir -p "$out/src"
rm -f "$out"/tumblox_*
git -C "$top" ls-files -z --cached --others --exclude-standard |
    tar -C "$top" --null --ignore-failed-read -T - -cf - | tar -C "$out/src" -xf -

cd "$out/src"
DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=6} dpkg-buildpackage -us -uc
cd "$out"
echo "== lintian --pedantic --info"
code=0
lintian --pedantic --info --fail-on error,warning,info,pedantic tumblox_*.changes >lintian.txt 2>&1 || code=$?
cat lintian.txt
tags=$(grep -c '^[EWIPX]: ' lintian.txt) || true
[ "$code" -eq 0 ] && [ "$tags" -eq 0 ] || {
    echo "lintian: $tags tags (exit code $code)"
    exit 1
}
echo "lintian: no tags at the pedantic level"
ls "$out"/tumblox_*.deb
