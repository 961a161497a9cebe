# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages that building, playing or testing needs, when
# they are missing. Sourced by play.sh, test.sh, web.sh and
# tools/debian-package.sh; takes package names.
need_packages() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# Building and playing the game (play.sh).
build_packages="build-essential cmake pkgconf libsdl2-dev libx11-dev libxi-dev libpng-dev console-data hershey-fonts-data"
# The tests and benchmarks (test.sh): GoogleTest and Google Benchmark (with
# XTEST and DAMAGE for the benchmark that types at the window); what
# the tests call besides: an X server, xdotool for input, xwd, xwininfo and
# xdpyinfo for the window, netpbm
# to read screenshots and photos, tmux for a terminal that the start-up prompt
# waits in, strace to see the folder synced after each replacing rename.
test_packages="googletest libgtest-dev libbenchmark-dev libxtst-dev libxdamage-dev libxfixes-dev xvfb xauth xdotool x11-apps x11-utils netpbm tmux strace"

# The benchmarks' own (bench/run.sh): Pillow writes the photo's peer.
bench_packages="python3 python3-pil"

# The web page (web.sh): Emscripten, the font packages, libpng for the tools
# that draw its icons on this machine, and Python's small static server.
web_packages="build-essential cmake emscripten libpng-dev console-data hershey-fonts-data python3"
# Its browser test: Debian's chromium, driven from node by playwright-core
# (npm ci); a node that brings its own npm needs no Debian npm.
web_test_packages="chromium nodejs"
command -v npm >/dev/null 2>&1 || web_test_packages="$web_test_packages npm"

# How many compilers and tests run at once: JOBS, or else one a processor.
jobs=${JOBS:-$(nproc)}
case $jobs in
'' | 0 | *[!0-9]*) echo "JOBS is a number of jobs from 1 up, not '$jobs'" >&2; exit 2 ;;
esac

# Configures and builds one build tree: build_tree DIR [cmake options].
# Without options a tree that is already configured keeps its settings.
build_tree() {
    dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
        cmake -S . -B "$dir" "$@" || return 1
    fi
    cmake --build "$dir" -j "$jobs"
}

# Configures (once) and builds the web page in build-web/ with Emscripten,
# which needs Debian's node modules on its path.
build_web_tree() {
    export NODE_PATH=/usr/share/nodejs
    [ -f build-web/CMakeCache.txt ] || emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release || return 1
    cmake --build build-web -j "$jobs"
}
