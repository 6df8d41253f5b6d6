#!/usr/bin/env bash
# Holds the manual pages installed under ROOT against their programs, so that
# neither drifts from the other. For every program in ROOT/usr/bin and every
# page in ROOT/usr/share/man/man1 (whichever room the program comes from):
#   - the program has a page, and the page a program;
#   - every option (--word) that `PROGRAM --help` names is in the page, and
#     every option the page names is in --help (both read whole: a page that
#     names another program's option has --help name it too);
#   - the footer gives VERSION and the release's date, the newest entry of
#     the package's changelog;
#   - SEE ALSO names every other program of the package.
# Run by scripts/check-package.sh on the unpacked package, and by the suites
# (the test man_pages) on a build tree's own install.
#
# Usage: scripts/check-man-pages.sh ROOT VERSION
set -euo pipefail
root=$1
version=$2
man_dir=$root/usr/share/man/man1
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# The release's date as the man pages give it (YYYY-MM-DD).
changelog=$(echo "$root"/usr/share/doc/*/changelog.gz)
stamp=$(zcat "$changelog" | sed -n 's/^ -- .*>  //p' | head -1)
release_date=$(date -u -d "$stamp" +%F)

# A page's text with roff's escapes for hyphens, fonts and zero widths gone.
page_text() {
  zcat "$1" | grep -v '^\.\\"' | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f([A-Z][A-Z]//g' \
    -e 's/\\&//g'
}

options() { grep -oE -- '--[a-z][a-z0-9]*(-[a-z0-9]+)*' | sort -u; }
# Options on one line, for a message.
joined() { paste -sd' '; }

programs=()
for program in "$root"/usr/bin/*; do programs+=("$(basename "$program")"); done
for page in "$man_dir"/*.1.gz; do
  name=$(basename "$page" .1.gz)
  [ -x "$root/usr/bin/$name" ] || fail "$name.1 is the page of no program in /usr/bin"
done

check_page() {
  local name=$1 page=$man_dir/$1.1.gz help text only other see_also
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$name" --help 2>&1) ||
    { fail "$name --help exited with status $?"; return; }
  text=$(page_text "$page")
  only=$(comm -23 <(options <<<"$help") <(options <<<"$text") | joined)
  [ -z "$only" ] || fail "$name --help names options its page does not: $only"
  only=$(comm -13 <(options <<<"$help") <(options <<<"$text") | joined)
  [ -z "$only" ] || fail "$name.1 names options $name --help does not: $only"

  grep -m1 '^\.TH ' <<<"$text" | grep -qF "\"$release_date\" \"relay-panel $version\"" ||
    fail "$name.1's footer is not \"$release_date\" \"relay-panel $version\": $(grep -m1 '^\.TH ' <<<"$text")"

  see_also=$(sed -n '/^\.SH SEE ALSO/,/^\.SH /p' <<<"$text")
  for other in "${programs[@]}"; do
    [ "$other" = "$name" ] || grep -qE "^\.BR $other \(1\)" <<<"$see_also" ||
      fail "$name.1's SEE ALSO does not name $other(1)"
  done
  echo "$name.1: $(options <<<"$help" | wc -l) options as in --help; $release_date, relay-panel $version"
}

for name in "${programs[@]}"; do
  if [ -f "$man_dir/$name.1.gz" ]; then
    check_page "$name"
  else
    fail "$name has no manual page"
  fi
done
exit "$failed"
