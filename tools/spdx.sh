#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every file of the project's own names its licence, as the REUSE convention
# asks: a line "SPDX-License-Identifier: GPL-2.0-or-later" at the top of each
# source, script and build file, in its own comment syntax (after a "#!"
# line, an HTML document's doctype line). The files that cannot hold a
# comment line, data and generated files and the documents, are named in
# REUSE.toml instead, and the licence text itself is COPYING.
#   tools/spdx.sh           adds the line where it is missing
#   tools/spdx.sh --check   changes nothing; lists the files without one
# Exits 1 when a file lacks the line (--check) or its comment syntax is not
# known here: give it a rule below or name it in REUSE.toml.
set -euf  # no globbing: REUSE.toml's patterns are matched, never expanded
cd "$(dirname "$0")/.."
check=no
case ${1:-} in
--check) check=yes ;;
'') ;;
*) echo "usage: tools/spdx.sh [--check]" >&2; exit 2 ;;
esac
line="SPDX-License-Identifier: GPL-2.0-or-later"

# The paths REUSE.toml's annotations name, one a line; "**" and "*" are
# taken as shell patterns, so keep them to "folder/**" and whole names.
reuse_paths() {
    sed -n 's/^path *= *//p' REUSE.toml | tr -d '[]' | tr ',' '\n' | sed -n 's/^ *"\(.*\)" *$/\1/p' |
        sed 's/\*\*/*/g'
}
named_in_reuse() {
    for pattern in $reuse_paths; do
        case $1 in $pattern) return 0 ;; esac
    done
    return 1
}

# The comment that holds the line in this file, or nothing when the file's
# syntax is not known.
comment_for() {
    case $1 in
    *.cpp | *.h | *.js | *.js.in | *.mjs) echo "// $line" ;;
    *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.supp | .gitignore | */.gitignore | \
        *.desktop | *lintian-overrides | debian/rules | dist/*.in) echo "# $line" ;;
    *.html) echo "<!-- $line -->" ;;
    *.[1-9]) echo ".\\\" $line" ;;
    esac
}

# The line as this script writes it, on one of the first three lines.
has_line() { head -n 3 -- "$1" | grep -Eq '^(// |# |<!-- |\.\\" )SPDX-License-Identifier: '; }

# Puts the comment on the first line, or on the second after a "#!" line or
# a doctype, keeping the file's mode.
add_line() {
    file=$1
    comment=$2
    first=$(head -n 1 -- "$file")
    tmp=$(mktemp "$file.XXXXXX")
    case $first in
    '#!'* | '<!DOCTYPE'* | '<!doctype'*) { printf '%s\n%s\n' "$first" "$comment"; tail -n +2 -- "$file"; } >"$tmp" ;;
    *) { printf '%s\n' "$comment"; cat -- "$file"; } >"$tmp" ;;
    esac
    chmod --reference="$file" "$tmp"
    mv -- "$tmp" "$file"
}

reuse_paths=$(reuse_paths)
status=0
files=$(mktemp)
trap 'rm -f "$files"' EXIT
git ls-files >"$files"
while IFS= read -r file; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    case $file in COPYING | REUSE.toml) continue ;; esac
    named_in_reuse "$file" && continue
    has_line "$file" && continue
    comment=$(comment_for "$file")
    if [ -z "$comment" ]; then
        echo "$file: no comment syntax known for it; give it a rule in tools/spdx.sh or name it in REUSE.toml"
        status=1
    elif [ $check = yes ]; then
        echo "$file: no SPDX-License-Identifier line"
        status=1
    else
        add_line "$file" "$comment"
        echo "$file: added"
    fi
done <"$files"
exit $status
