#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A new player's machine: runs a command, as root, on a fresh clone of this
# checkout's committed HEAD inside a minimal Debian 12 tree.
#   tools/fresh-debian.sh DIR -- COMMAND [ARGUMENT...]
# DIR keeps the tree: the first run makes it with debootstrap (a minute,
# about 300 MB; as root). Each run clones anew into DIR/tmp, so work that is
# not committed is not seen, and runs the command in the clone's top folder.
# The packages come from the mirror and sources this machine's apt uses
# (DEBIAN_MIRROR names another mirror), and the tree trusts the certificate
# authorities this machine trusts, as another machine on its network would.
# Example: tools/fresh-debian.sh /tmp/deb12 -- ./test.sh
set -eu
fail() {
    echo "fresh-debian: $*" >&2
    exit 1
}
[ $# -ge 3 ] && [ "$2" = "--" ] || fail "usage: tools/fresh-debian.sh DIR -- COMMAND [ARGUMENT...]"
root=$(realpath -m -- "$1")
shift 2
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount and chroot)"
top=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)

apt_mirror() {
    for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        [ -f "$f" ] || continue
        awk '/^URIs:/ {print $2; exit} /^deb / {print ($2 ~ /^\[/ ? $3 : $2); exit}' "$f"
        return
    done
}

if [ ! -f "$root/.base-ready" ]; then
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
    mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
    mirror=${mirror:-http://deb.debian.org/debian}
    mkdir -p "$root"
    log="$root.debootstrap.log"
    debootstrap --variant=minbase --include=git,ca-certificates,sudo bookworm "$root" "$mirror" >"$log" 2>&1 ||
        fail "debootstrap failed; see $log"
    # The same package sources as this machine, updates included.
    if [ -z "${DEBIAN_MIRROR:-}" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
        cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
        rm -f "$root/etc/apt/sources.list"
    fi
    touch "$root/.base-ready"
fi
[ ! -f /etc/ssl/certs/ca-certificates.crt ] || cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"

work=$(mktemp -d "$root/tmp/run.XXXXXX")
git clone -q "$top" "$work/project"
mounted=""
unmount() {
    for m in $mounted; do umount "$root/$m" 2>/dev/null || true; done
}
trap unmount EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for m in proc sys dev dev/pts; do
    mount --bind "/$m" "$root/$m"
    mounted="$m $mounted"
done
# The command and its arguments reach the tree's shell as arguments, never
# as text of a command line.
code=0
chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "${work#"$root"}/project" "$@" || code=$?
exit $code
