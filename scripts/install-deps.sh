#!/usr/bin/env bash
# Installs, through apt-get, what this machine lacks of one set of packages.
# Safe to run again: it asks apt only for what is missing.
#
# Usage: scripts/install-deps.sh [--run [--virtual-display]]
#   (none)             everything: building, the tests, the packages, the
#                      Windows build and the rigs (what scripts/test.sh and
#                      CI need)
#   --run              only what building and running the panel and the
#                      simulator need (scripts/run.sh)
#   --virtual-display  with --run: also the virtual X server
#
# When another apt holds the package lock (an unattended upgrade on a desktop
# just booted, a software centre), it waits, up to 10 minutes, and says so.
set -euo pipefail

usage() { sed -n 's/^# \{0,1\}//; 5,11p' "$0"; }

# Building and running the panel and the simulator.
run_packages=(
  build-essential cmake ninja-build ccache gettext
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  qt6-translations-l10n qt6-wayland
  fonts-liberation fonts-dejavu-core fonts-symbola
)
# A virtual X display for the panel (run.sh --virtual-display).
virtual_display_packages=(
  xvfb
)
# The rest of what the tests, the checks, the packages and the Windows build
# need.
test_packages=(
  pkg-config clang-format clang-tidy
  libgtest-dev googletest
  xauth imagemagick xdotool openbox x11-utils
  weston
  dpkg-dev desktop-file-utils appstream lintian
  locales
  g++-mingw-w64-x86-64-posix wine64 zip nsis icoutils
  python3-labgrid pdudaemon python3-pytest python3-yaml python3-jinja2 python3-requests
  libmosquitto-dev mosquitto mosquitto-clients python3-paho-mqtt openssl
  iproute2
)
# Fuzzing needs clang and its sanitizer runtime; nice to have, not required.
optional=(clang libclang-rt-14-dev)

run_only=false
virtual_display=false
for arg in "$@"; do
  case $arg in
    --run) run_only=true ;;
    --virtual-display) virtual_display=true ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install-deps.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done
if $run_only; then
  packages=("${run_packages[@]}")
  $virtual_display && packages+=("${virtual_display_packages[@]}")
  optional=()
else
  packages=("${run_packages[@]}" "${virtual_display_packages[@]}" "${test_packages[@]}")
fi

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

# -- The package lock. apt-get install waits for dpkg's lock by itself when
# told to (DPkg::Lock::Timeout) but says nothing meanwhile, and apt-get
# update does not wait at all: so the wait is ours, bounded, and said.
lock_seconds=600
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# "PID (PROGRAM)" of the process holding one of apt's locks, or nothing.
# apt locks with fcntl(2), which /proc/locks lists by the file's inode (a
# line with "->" is a process waiting for the lock, not holding it).
lock_holder() {
  local lock inode pid
  for lock in "${locks[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    pid=$(awk -v inode="$inode" '$2 != "->" {
        for (i = 3; i <= NF; i++) if ($i ~ ":" inode "$") { print $(i - 1); exit }
      }' /proc/locks)
    if [ -n "$pid" ] && [ "$pid" -gt 0 ] 2>/dev/null; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo '?'))"
      return
    fi
  done
}

lock_deadline=$((SECONDS + lock_seconds))
wait_for_package_lock() {
  local holder said=false
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if ! $said; then
      echo "install-deps.sh: another apt holds the package lock (process $holder);" \
        "waiting for it, up to $((lock_seconds / 60)) minutes..." >&2
      said=true
    fi
    if [ "$SECONDS" -ge "$lock_deadline" ]; then
      echo "install-deps.sh: the package lock is still held by process $holder after" \
        "$((lock_seconds / 60)) minutes; run this again when it is done" >&2
      exit 1
    fi
    sleep 2
  done
  if $said; then echo "install-deps.sh: the package lock is free; going on" >&2; fi
}

sudo=()
# sudo resets the environment: the frontend is passed through it.
[ "$(id -u)" -eq 0 ] || sudo=(sudo DEBIAN_FRONTEND=noninteractive)
export DEBIAN_FRONTEND=noninteractive
apt_install=("${sudo[@]}" apt-get install -y -qq --no-install-recommends
  -o "DPkg::Lock::Timeout=$lock_seconds")

# apt-get update again while another apt took the lock in between.
update() {
  local log status
  log=$(mktemp)
  while :; do
    wait_for_package_lock
    status=0
    "${sudo[@]}" apt-get update -qq 2>"$log" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$log" ||
      [ "$SECONDS" -ge "$lock_deadline" ]; then
      cat "$log" >&2
      rm -f "$log"
      return "$status"
    fi
    sleep 2
  done
}

update
wait_for_package_lock
# Required packages first, so a missing optional one cannot block them.
req=()
for p in "${missing[@]}"; do
  case " ${optional[*]} " in *" $p "*) ;; *) req+=("$p") ;; esac
done
[ ${#req[@]} -eq 0 ] || "${apt_install[@]}" "${req[@]}"
for p in "${optional[@]}"; do
  "${apt_install[@]}" "$p" || echo "note: optional package $p not installed" >&2
done
