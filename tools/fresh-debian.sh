#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# A new player's machine: runs a command, as root, on a fresh clone of this
# checkout's committed HEAD inside a minimal Debian tree.
#   [SUITE=12|13|unstable] tools/fresh-debian.sh DIR -- COMMAND [ARGUMENT...]
# SUITE is the release: Debian 12 (bookworm, the default), 13 (trixie) or
# unstable (sid); the release's code names are taken too. DIR keeps the tree:
# the first run makes it with debootstrap (a minute, about 300 MB; as root),
# and a tree of another release in DIR is refused. Each run clones anew into
# DIR/tmp, so work that is not committed is not seen, and runs the command in
# the clone's top folder. The packages come from the mirror this machine's apt
# uses (DEBIAN_MIRROR names another mirror), and the tree trusts the
# certificate authorities this machine trusts, as another machine on its
# network would.
# Examples: tools/fresh-debian.sh /tmp/deb12 -- ./test.sh
#           SUITE=13 tools/fresh-debian.sh /tmp/deb13 -- ./test.sh desktop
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
case ${SUITE:-12} in
12 | bookworm) suite=bookworm ;;
13 | trixie) suite=trixie ;;
unstable | sid) suite=sid ;;
*) fail "SUITE is 12, 13 or unstable, not '$SUITE'" ;;
esac

apt_mirror() {
    for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        [ -f "$f" ] || continue
        awk '/^URIs:/ {print $2; exit} /^deb / {print ($2 ~ /^\[/ ? $3 : $2); exit}' "$f"
        return
    done
}

# The release's sources with its updates and security fixes, as an installed
# system has them. Unstable has neither; the mirror may serve it as a
# snapshot whose Release file is past its Valid-Until date, which a live
# mirror's never is, so the date is not checked there.
write_sources() {
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    if [ "$suite" = sid ]; then
        printf 'Types: deb\nURIs: %s\nSuites: sid\nComponents: main\nCheck-Valid-Until: no\nSigned-By: %s\n' "$1" "$keyring"
        return
    fi
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n\n' "$1" "$suite" "$suite" "$keyring"
    printf 'Types: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' "$2" "$suite" "$keyring"
}

if [ ! -f "$root/.base-ready" ]; then
    command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >/dev/null
    mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
    mirror=${mirror:-http://deb.debian.org/debian}
    mkdir -p "$root"
    log="$root.debootstrap.log"
    debootstrap --variant=minbase --include=git,ca-certificates,sudo "$suite" "$root" "$mirror" >"$log" 2>&1 ||
        fail "debootstrap failed; see $log"
    security=$(awk '/^URIs:.*security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -z "${DEBIAN_MIRROR:-}" ] && [ -n "$security" ] || security=${mirror%/}-security
    write_sources "$mirror" "$security" >"$root/etc/apt/sources.list.d/debian.sources"
    rm -f "$root/etc/apt/sources.list"
    echo "$suite" >"$root/.base-ready"
fi
made=$(cat "$root/.base-ready")
[ "${made:-bookworm}" = "$suite" ] || fail "$root holds a Debian tree of $made, not of $suite"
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
