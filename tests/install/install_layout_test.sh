#!/usr/bin/env bash
# Installs the build tree into a scratch DESTDIR and checks what a user's
# system would get: every file in its place, the desktop entry and the
# AppStream description valid for the desktop's own tools, manual pages that
# render without a warning and name every option the programs accept, bash
# completion that completes from the installed program, and installed
# programs that run.
#   install_layout_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source_dir=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1; then
  cat "$root.log"; rm -f "$root.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$root.log"
usr=$root/usr
id=example.tuftrun.Tuftrun

expected=(
  bin/tuftrun bin/tuftrun-score-server
  share/man/man1/tuftrun.1 share/man/man1/tuftrun-score-server.1
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/bash-completion/completions/tuftrun share/bash-completion/completions/tuftrun-score-server
  share/tuftrun/examples/post-processing/heat-haze.xml share/tuftrun/examples/post-processing/noise.png
)
for size in 16 24 32 48 64 128 256; do
  expected+=(share/icons/hicolor/${size}x${size}/apps/$id.png)
done
for file in "${expected[@]}"; do
  [ -f "$usr/$file" ] || fail "$file is not installed"
done
for program in tuftrun tuftrun-score-server; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program is not executable"
done
# Every icon PNG is the size its folder says.
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
done

desktop=$usr/share/applications/$id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the installed icon $id"
grep -qx "Exec=tuftrun" "$desktop" || fail "the desktop entry does not start tuftrun"
out=$(appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream description does not launch the installed desktop entry"

# The programs run from where they are installed.
version=$("$usr/bin/tuftrun" --version 2>&1) || fail "tuftrun --version exits with $?"
[[ $version == "Tuftrun v"* ]] || fail "tuftrun --version printed '$version'"
"$usr/bin/tuftrun-score-server" --help >/dev/null 2>&1 || fail "tuftrun-score-server --help exits with $?"

# The manual pages render without a warning, and name every option the
# program's own --help lists (so a new option cannot go undocumented).
options_of() {
  "$1" --help 2>/dev/null | grep -oE '(^|[[:space:]])(/|--)[a-z][a-z0-9_-]*' | tr -d '[:blank:]' | sort -u
}
for program in tuftrun tuftrun-score-server; do
  page=$usr/share/man/man1/$program.1
  [ -f "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $program.1 warns: $warnings"
  # An option is described when it heads an entry of the page: a line
  # indented by exactly seven columns ("       /width=N, /height=N").
  heads=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g' |
    grep -E '^ {7}[^ ]' | tr ',' '\n' | sed -E 's/^ +//; s/[= ].*//')
  count=0
  for option in $(options_of "$usr/bin/$program"); do
    count=$((count + 1))
    grep -qxF -- "$option" <<<"$heads" || fail "$program.1 has no entry for $option"
  done
  [ "$count" -gt 3 ] || fail "$program --help listed only $count options"
done

# bash completion, run against the installed program.
completion=$usr/share/bash-completion/completions/tuftrun
if [ -f "$completion" ]; then
  got=$(bash -c '
    source "$1"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _tuftrun; echo "${COMPREPLY[*]}"; }
    complete_words "$2/tuftrun" /wid
    complete_words "$2/tuftrun" /xtreme
    complete_words "$2/tuftrun-score-server" --lis
  ' _ "$completion" "$usr/bin")
  expected_completions=$'/width=\n/xtreme_burning\n--listen'
  [ "$got" = "$expected_completions" ] || fail "bash completion gave '$got', not '$expected_completions'"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"; exit 1
fi
echo "installed layout, desktop files, manual pages and completion: all checks passed"
