#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Lays out the project's C++ as .clang-format says (Debian's clang-format,
# installed when it is missing). The layout is a habit, not a test: each
# clang-format release lays out a few lines its own way, so no test fails on
# it. Arguments: files to lay out instead of all of them.
#   tools/format.sh [FILE...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. tools/deps.sh
need_packages clang-format
if [ $# -eq 0 ]; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
else
    clang-format -i "$@"
fi
