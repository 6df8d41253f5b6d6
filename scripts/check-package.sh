#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as a bench PC
# would take it: its files are exactly what `cmake --install` puts in place,
# every example of packaging/examples/ among them;
# the desktop entry, the AppStream metadata and the package itself pass
# Debian's and freedesktop's validators (lintian: no errors; its warnings are
# shown); unpacked into a scratch root, every program there answers --version
# with no display, and has a manual page that names the options its --help
# names (scripts/check-man-pages.sh); relay-board-check finds its Portuguese
# catalogue.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
scripts/package.sh
debs=(build-package/*.deb)  # package.sh leaves only the one it made
deb=${debs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
root=$work/root
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

echo "-- $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

echo "-- contents against cmake --install"
DESTDIR="$work/installed" cmake --install build-package --strip >/dev/null
diff -r "$work/installed" "$root" || fail "the package differs from what cmake --install puts in place"

echo "-- every example of packaging/examples/ in the package"
for example in packaging/examples/*; do
  [ -f "$root/usr/share/doc/relay-panel/examples/$(basename "$example")" ] ||
    fail "packaging/examples/$(basename "$example") is not installed"
done

echo "-- desktop-file-validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entry"

echo "-- appstreamcli validate --no-net"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "AppStream metadata"

echo "-- lintian (fails on errors; warnings listed)"
lintian --fail-on error "$deb" || fail "lintian found errors"

echo "-- every program from the scratch root answers --version, with no display"
version=$(dpkg-deb -f "$deb" Version)
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>&1) ||
    fail "$name --version exited with status $?"
  [ "$answer" = "$name $version" ] || fail "$name --version said '$answer', not '$name $version'"
  echo "$answer"
done

echo "-- every program's manual page against its --help, with the release in its footer"
scripts/check-man-pages.sh "$root" "$version" || fail "manual pages"

echo "-- relay-board-check's Portuguese, from the catalogue beside it in the scratch root"
answer=$(env LC_ALL=C.UTF-8 LANGUAGE=pt_BR "$root/usr/bin/relay-board-check" --no-such-option 2>&1 || true)
case $answer in
  *"argumento desconhecido"*) echo "${answer%%$'\n'*}" ;;
  *) fail "relay-board-check found no Portuguese catalogue: $answer" ;;
esac

[ "$failed" -eq 0 ] || exit 1
echo "Package checks passed: $deb ($((SECONDS - start)) s)"
