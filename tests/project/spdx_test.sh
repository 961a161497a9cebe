#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Every file of the project's own names its licence: an
# SPDX-License-Identifier line at its top, or an entry in REUSE.toml. And
# tools/spdx.sh, which adds the line, writes it where each kind of file keeps
# a comment, once, and keeps the file's mode.
#   tests/project/spdx_test.sh <source directory, a git checkout>
set -u
top=$1
fail() { echo "FAIL: $*"; exit 1; }

# The tool on a small checkout of every kind of file it knows, and two it
# must leave: a file REUSE.toml names and one whose syntax it does not know.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tools" "$dir/data"
cp "$top/tools/spdx.sh" "$dir/tools/"
printf 'version = 1\n[[annotations]]\npath = ["data/**", "NOTES"]\nSPDX-License-Identifier = "GPL-2.0-or-later"\n' >"$dir/REUSE.toml"
printf '#!/bin/sh\necho hello\n' >"$dir/run.sh"
chmod 755 "$dir/run.sh"
printf 'int main() {}\n' >"$dir/main.cpp"
printf 'add_subdirectory(x)\n' >"$dir/CMakeLists.txt"
printf '<!DOCTYPE html>\n<p>page</p>\n' >"$dir/page.html"
printf '.TH X 6\n' >"$dir/x.6"
printf 'raw\n' >"$dir/data/sample"
printf 'notes\n' >"$dir/NOTES"
printf 'odd\n' >"$dir/odd.xyz"
git -C "$dir" init -q && git -C "$dir" add . || fail "git"

out=$("$dir/tools/spdx.sh" --check)
[ $? -eq 1 ] || fail "--check passed a checkout without the lines"
printf '%s\n' "$out" | grep -q '^main.cpp: no SPDX' || fail "--check did not name main.cpp: $out"
git -C "$dir" diff --quiet || fail "--check changed files"

out=$("$dir/tools/spdx.sh")
[ $? -eq 1 ] || fail "a file of unknown syntax went unreported"
printf '%s\n' "$out" | grep -q '^odd.xyz: no comment syntax known' || fail "odd.xyz not reported: $out"
line="SPDX-License-Identifier: GPL-2.0-or-later"
# wanted FILE EXPECTED-CONTENT
wanted() {
    [ "$(cat "$dir/$1")" = "$(printf "$2")" ] || fail "$1 reads: $(cat "$dir/$1")"
}
wanted run.sh "#!/bin/sh\n# $line\necho hello"
wanted main.cpp "// $line\nint main() {}"
wanted CMakeLists.txt "# $line\nadd_subdirectory(x)"
wanted page.html "<!DOCTYPE html>\n<!-- $line -->\n<p>page</p>"
wanted x.6 ".\\\\\" $line\n.TH X 6"
wanted data/sample "raw"
wanted NOTES "notes"
wanted odd.xyz "odd"
[ -x "$dir/run.sh" ] || fail "run.sh lost its mode"
"$dir/tools/spdx.sh" >/dev/null
wanted main.cpp "// $line\nint main() {}"  # a second run adds nothing

# The project itself.
cd "$top" || exit 1
out=$(tools/spdx.sh --check 2>&1) || { printf 'FAIL: files without a licence line (tools/spdx.sh adds it):\n%s\n' "$out"; exit 1; }
echo "ok: $(git ls-files | wc -l) files, each names its licence; tools/spdx.sh writes the line as each kind of file keeps comments"
