#!/usr/bin/env bash
# Installs, through apt-get, whatever the build, the tests and the panel need and
# this machine lacks. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format clang-tidy ccache
  libgtest-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6
  libgl-dev
  fonts-liberation fonts-dejavu-core fonts-symbola
  xvfb xauth imagemagick xdotool openbox
  qt6-translations-l10n qt6-wayland weston
  dpkg-dev desktop-file-utils appstream lintian
  g++-mingw-w64-x86-64-posix googletest wine64 zip x11-utils nsis
  python3-labgrid pdudaemon python3-pytest python3-yaml python3-jinja2 python3-requests
)
# Fuzzing needs clang and its sanitizer runtime; nice to have, not required.
optional=(clang libclang-rt-14-dev)

# Every build tree compiles through ccache: a full run of scripts/test.sh
# stores about 0.5 GB. Unless the user chose a size, 5 GB keeps a few
# branches' worth.
size_ccache() {
  if command -v ccache >/dev/null && ccache -p | grep -q '^(default) max_size'; then
    ccache -M 5G >/dev/null
  fi
}
trap size_ccache EXIT

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# Required packages first, so a missing optional one cannot block them.
req=()
for p in "${missing[@]}"; do
  case " ${optional[*]} " in *" $p "*) ;; *) req+=("$p") ;; esac
done
[ ${#req[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${req[@]}"
for p in "${optional[@]}"; do
  $sudo apt-get install -y -qq --no-install-recommends "$p" || echo "note: optional package $p not installed" >&2
done
