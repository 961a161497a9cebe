#!/bin/sh
# Builds the Debian package tumblox_<version>_<arch>.deb from the files of
# this checkout (changed or new ones too, ignored ones not) and checks it
# with lintian, which must report no error.
#   tools/debian-package.sh [output folder, default build-deb]
# Installs the Debian packages it needs when they are missing, as play.sh does.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$(realpath -m "${1:-build-deb}")
. tools/deps.sh
# debian/control's Build-Depends, and the tools that build and check.
need_packages build-essential debhelper dpkg-dev cmake pkg-config libsdl2-dev libpng-dev libgtest-dev \
    console-data hershey-fonts-data netpbm lintian git

# A copy of the sources, so the build's files stay out of the checkout.
rm -rf "$out/src"
mkdir -p "$out/src"
rm -f "$out"/tumblox_*
git -C "$top" ls-files -z --cached --others --exclude-standard |
    tar -C "$top" --null --ignore-failed-read -T - -cf - | tar -C "$out/src" -xf -

cd "$out/src"
DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=6} dpkg-buildpackage -us -uc -b
cd "$out"
echo "== lintian"
lintian --fail-on error --display-level '>=warning' tumblox_*.changes >lintian.txt 2>&1 || {
    cat lintian.txt
    echo "lintian: errors"
    exit 1
}
cat lintian.txt
echo "lintian: no errors, $(grep -c '^W:' lintian.txt) warnings"
ls "$out"/tumblox_*.deb
