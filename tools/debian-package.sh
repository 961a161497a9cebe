#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package tumblox_<version>_<arch>.deb and its source
# package from the files of this checkout (changed or new ones too, ignored
# ones not) and checks both with lintian, which must report nothing, not even
# at its pedantic level. It runs on Debian 12, 13 and unstable, each with its
# own lintian; on unstable three pedantic hints about what the package keeps
# for Debian 12 are not counted, and the script says so (see below).
#   tools/debian-package.sh [output folder, default build-deb]
# Installs the Debian packages it needs when they are missing, as play.sh does.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$(realpath -m "${1:-build-deb}")
. tools/deps.sh
# debian/control's Build-Depends, and the tools that build and check:
# lintian validates the AppStream entry with appstreamcli when it is there.
need_packages build-essential debhelper dpkg-dev cmake pkgconf libsdl2-dev libpng-dev libx11-dev libxi-dev libgtest-dev libxtst-dev \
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
# What the package keeps for Debian 12 and 13, whose tools need it, and the
# lintian of a newer release calls needless, each at the pedantic level:
# - debhelper compatibility level 13, the newest that the debhelper of Debian
#   12 and 13 calls stable (their lintian calls 14 experimental), is old
#   where debhelper has made a newer level stable:
#   package-uses-old-debhelper-compat-version;
# - the fields Priority: optional and Rules-Requires-Root: no are the
#   defaults of dpkg from 1.22.13 on, not of Debian 12's dpkg 1.21 (and
#   Debian 13's lintian asks for the Priority field):
#   redundant-priority-optional-field, redundant-rules-requires-root-no-field.
# Such a hint is not counted where its reason holds; any other hint is.
suppressed=""
suppress() {
    tag=$1
    shift
    suppressed="${suppressed:+$suppressed,}$tag"
    echo "not counted: lintian's $tag, as $*"
}
level=$(sed -n 's/.*debhelper-compat (= \([0-9]*\)).*/\1/p' src/debian/control)
stable=$(dh_assistant supported-compat-levels | sed -n 's/.*"HIGHEST_STABLE_COMPAT_LEVEL" *: *\([0-9]*\).*/\1/p')
if [ -n "$level" ] && [ -n "$stable" ] && [ "$level" -lt "$stable" ]; then
    suppress package-uses-old-debhelper-compat-version \
        "debhelper $(dpkg-query -W -f '${Version}' debhelper) calls $stable its newest stable level," \
        "the package keeps $level for Debian 12 and 13"
fi
for tag in redundant-priority-optional-field redundant-rules-requires-root-no-field; do
    lintian-explain-tags "$tag" >/dev/null 2>&1 || continue  # a lintian that knows no such hint
    suppress "$tag" "Debian 12's dpkg needs the field"
done
echo "== lintian --pedantic --info"
code=0
lintian --pedantic --info --fail-on error,warning,info,pedantic ${suppressed:+--suppress-tags "$suppressed"} \
    tumblox_*.changes >lintian.txt 2>&1 || code=$?
cat lintian.txt
tags=$(grep -c '^[EWIPX]: ' lintian.txt) || true
[ "$code" -eq 0 ] && [ "$tags" -eq 0 ] || {
    echo "lintian: $tags tags (exit code $code)"
    exit 1
}
echo "lintian: no tags at the pedantic level"
ls "$out"/tumblox_*.deb
