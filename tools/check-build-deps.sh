#!/usr/bin/env bash
# Checks that every file a build tree really used from the system comes from a
# Debian package that tools/install-deps.sh installs, or from one of their
# dependencies (Depends and Pre-Depends, followed to the end), or from the
# packages every Debian root has (Essential or Priority required).
#
#   tools/check-build-deps.sh BUILD_DIR...
#
# The files used are
#   - the headers of every compiled object, from ninja's dependency log;
#   - every input of every link, from the linker's own dependency files
#     (BUILD_DIR/link-deps/*.d): the compiler's runtime archives and start
#     files, and the library behind every -l.
# A file that belongs to no package, or to a package outside that set, is
# named with its package; the check then fails. A machine where a package
# was installed by hand (or came as a recommendation) builds and passes its
# tests, while a fresh one that has only what the script installs does not:
# this is what tells the two apart.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  echo "usage: tools/check-build-deps.sh BUILD_DIR..." >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tuftrun-build-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- the files the builds used -----------------------------------------------
for build in "$@"; do
  build=$(cd "$build" && pwd)
  if [ ! -f "$build/build.ninja" ]; then
    echo "check-build-deps: $build is not a configured build tree" >&2
    exit 2
  fi
  linkdeps=("$build"/link-deps/*.d)
  if [ ! -e "${linkdeps[0]}" ]; then
    echo "check-build-deps: $build has no link dependency files (link-deps/*.d): build it first" >&2
    exit 2
  fi
  # ninja -t deps: "target: #deps N ..." then one indented path a line.
  ninja -C "$build" -t deps | awk '/^    /{ sub(/^ +/, ""); print }' >> "$work/used.raw"
  # Make-style: "out: in \<newline> in ...", one path per word.
  cat "${linkdeps[@]}" | tr ' \t' '\n\n' | grep -v -e '^$' -e '^\\$' -e ':$' >> "$work/used.raw"
  echo "$build" >> "$work/trees"
done

# Only absolute paths outside the source and build trees are the system's;
# paths are normalised (".." folded) without resolving symbolic links, since
# packages own the names they ship, links included.
sort -u "$work/used.raw" | while read -r path; do
  case "$path" in /*) ;; *) continue ;; esac
  realpath -s -m -- "$path"
done | sort -u > "$work/used.norm"
grep -v -F -f <(printf '%s/\n' "$top"; sed 's|$|/|' "$work/trees"; echo /tmp/) \
  "$work/used.norm" > "$work/used" || true
if [ ! -s "$work/used" ]; then
  echo "check-build-deps: no system file found in the build's dependency records" >&2
  exit 1
fi

# --- which package owns each file ----------------------------------------------
# dpkg -S matches the name a package registered. A file may be reached through
# a linked directory, and /lib and /usr/lib are one directory on Debian 12 while
# a package registers only one of the two names: try the path as it is, with its
# directory resolved, fully resolved, then under its other merged-/usr name.
owner_of_paths() {
  # stdin: paths; stdout: "path<TAB>package" for each one dpkg knows.
  xargs -r -d '\n' dpkg -S 2>/dev/null |
    awk '/^diversion by/ { next }
         { i = index($0, ": "); if (!i) next
           pkgs = substr($0, 1, i - 1); path = substr($0, i + 2)
           n = split(pkgs, p, ", ")
           for (k = 1; k <= n; k++) { sub(/:.*/, "", p[k]); print path "\t" p[k] } }'
}
cp "$work/used" "$work/pending"
: > "$work/owners"
for form in as-is dir-resolved resolved merged-usr; do
  : > "$work/try"
  while read -r path; do
    case "$form" in
      as-is) candidate=$path ;;
      dir-resolved) candidate="$(realpath -m -- "$(dirname -- "$path")")/$(basename -- "$path")" ;;
      resolved) candidate=$(realpath -m -- "$path") ;;
      merged-usr)
        case "$path" in
          /usr/lib/* | /usr/lib64/* | /usr/bin/* | /usr/sbin/*) candidate=${path#/usr} ;;
          /lib/* | /lib64/* | /bin/* | /sbin/*) candidate=/usr$path ;;
          *) candidate=$path ;;
        esac ;;
    esac
    printf '%s\t%s\n' "$path" "$candidate" >> "$work/try"
  done < "$work/pending"
  cut -f2 "$work/try" | sort -u | owner_of_paths > "$work/found" || true
  # map candidates back to the paths they stand for
  awk -F'\t' 'NR == FNR { owner[$1] = owner[$1] ? owner[$1] " " $2 : $2; next }
              ($2 in owner) { n = split(owner[$2], o, " "); for (k = 1; k <= n; k++) print $1 "\t" o[k] }' \
    "$work/found" "$work/try" >> "$work/owners"
  cut -f1 "$work/owners" | sort -u > "$work/owned"
  comm -23 "$work/used" "$work/owned" > "$work/pending"
  [ -s "$work/pending" ] || break
done

# --- the packages the install script accounts for ----------------------------
"$top/tools/install-deps.sh" --print test | sort -u > "$work/roots"
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n' \
  > "$work/installed"
awk -F'\t' '
  NR == FNR { root[$1] = 1; next }
  $1 !~ /^ii/ { next }
  {
    pkg = $2; installed[pkg] = 1
    if ($3 == "yes" || $4 == "required") root[pkg] = 1
    deps[pkg] = $5
    n = split($6, pv, ", ")
    for (k = 1; k <= n; k++) { name = pv[k]; sub(/ .*/, "", name); if (name != "") provider[name] = provider[name] " " pkg }
  }
  function resolve(name,    list, n, k, out) {
    # an installed package of that name, else the installed ones providing it
    sub(/:.*/, "", name)
    if (name in installed) return name
    out = ""; n = split(provider[name], list, " ")
    for (k = 1; k <= n; k++) out = out " " list[k]
    return out
  }
  END {
    for (p in root) if (p in installed) { queue[++tail] = p; seen[p] = 1 }
    for (head = 1; head <= tail; head++) {
      p = queue[head]
      n = split(deps[p], clause, ", ")
      for (k = 1; k <= n; k++) {
        # "a (>= 1) | b": the first alternative this machine has
        m = split(clause[k], alt, " [|] ")
        for (j = 1; j <= m; j++) {
          name = alt[j]; sub(/^ +/, "", name); sub(/ .*/, "", name)
          if (name == "") continue
          got = resolve(name)
          if (got == "") continue
          c = split(got, found, " ")
          for (q = 1; q <= c; q++) if (!(found[q] in seen)) { seen[found[q]] = 1; queue[++tail] = found[q] }
          break
        }
      }
    }
    for (p in seen) print p
  }' "$work/roots" "$work/installed" | sort -u > "$work/accounted"

# --- the verdict -----------------------------------------------------------------
status=0
files=$(wc -l < "$work/used")
packages=$(cut -f2 "$work/owners" | sort -u | wc -l)
if [ -s "$work/pending" ]; then
  while read -r path; do
    echo "check-build-deps: $path belongs to no Debian package" >&2
  done < "$work/pending"
  status=1
fi
# A file is accounted for when any package owning it is (directories and
# diverted files can have several owners).
awk -F'\t' 'NR == FNR { ok[$1] = 1; next }
            { if ($2 in ok) good[$1] = 1; else bad[$1] = bad[$1] ? bad[$1] ", " $2 : $2 }
            END { for (f in bad) if (!(f in good)) print f "\t" bad[f] }' \
  "$work/accounted" "$work/owners" | sort > "$work/unaccounted"
if [ -s "$work/unaccounted" ]; then
  while IFS=$'\t' read -r path package; do
    echo "check-build-deps: $path comes from $package, which tools/install-deps.sh neither installs nor pulls in: add it to tools/packages/" >&2
  done < "$work/unaccounted"
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "check-build-deps: $files system files from $packages packages, all installed by tools/install-deps.sh or their dependencies"
fi
exit "$status"
