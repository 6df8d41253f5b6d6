#!/usr/bin/env bash
# The Windows port layer, relayctl and their tests, cross-built with mingw-w64
# in build-mingw/ and run under Wine against the Linux relay-board-sim of
# build/ (scripts/build.sh makes it).
#
# Wine probes COM ports whenever it starts, by opening the machine's serial
# devices, and maps COM1 ... to /dev/ttyS0 ...; /dev/ttyS0 can be the
# machine's console. So Wine runs only in a private mount namespace whose /dev
# is a tmpfs holding null, zero, random, urandom, tty, pts and ptmx (linked to
# pts/ptmx), with a prefix of its own whose one COM port, COM7, is the slave
# of the simulator's pseudo-terminal. Without root or unshare the tests are
# skipped, never run unisolated.
set -euo pipefail
cd "$(dirname "$0")/.."

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
build=build-mingw
work=$PWD/$build/wine
com_port=COM7

skip() {
  echo "SKIP: the Windows tests under Wine: $*"
  exit 0
}

# Everything below runs inside the namespace.
inside() {
  isolate_dev
  start_board
  make_prefix
  map_com_port
  run_tests
}

isolate_dev() {
  mount --make-rprivate /
  local dev=$work/dev
  mkdir -p "$dev"
  mount -t tmpfs -o mode=755,nosuid,size=64k tmpfs "$dev"
  local node
  for node in null zero random urandom tty; do
    touch "$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  mkdir "$dev/pts" "$dev/shm"
  mount --bind /dev/pts "$dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
  ln -s pts/ptmx "$dev/ptmx"
  mount --move "$dev" /dev
}

start_board() {
  build/sim/relay-board-sim >"$work/board.out" &
  board_pid=$!
  local tries
  for tries in $(seq 100); do
    [ -s "$work/board.out" ] && break
    sleep 0.1
  done
  board_pty=$(head -n1 "$work/board.out")
  case "$board_pty" in
    /dev/pts/*) ;;
    *) echo "relay-board-sim gave no pseudo-terminal" >&2; exit 1 ;;
  esac
}

# A new prefix each run: wineboot creates it and starts mountmgr, which finds
# no serial device in this /dev to map.
make_prefix() {
  rm -rf "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$com_port" /d "$board_pty" /f >/dev/null
  "$wineserver" -k
  "$wineserver" -w
}

# mountmgr maps the COM ports anew whenever Wine starts: every comN link it
# finds goes, then the registry's ports (ours alone) and the serial devices
# found in /dev (none here) are linked. The links are made ours alone before
# that too, and checked once Wine is up, before any test runs.
map_com_port() {
  find "$WINEPREFIX/dosdevices" -maxdepth 1 -iname 'com*' -exec rm -f {} +
  ln -s "$board_pty" "$WINEPREFIX/dosdevices/${com_port,,}"
  "$wineserver" -p
  "$wine" cmd /c exit >/dev/null 2>&1
  local links
  links=$(cd "$WINEPREFIX/dosdevices" && find . -maxdepth 1 -iname 'com*' -printf '%f -> %l\n')
  if [ "$links" != "${com_port,,} -> $board_pty" ]; then
    echo "the prefix maps other COM ports than ours:" >&2
    echo "$links" >&2
    exit 1
  fi
  echo "Wine's COM ports: $links"
}

# A check that Wine cannot make skips its test with the reason, shown here
# since CTest shows nothing of a test that passed.
run_tests() {
  RELAY_WINE_PORT=$com_port RELAY_WINE_PTY=$board_pty RELAY_WINE_STTY=$(command -v stty) \
    ctest --test-dir "$build" --output-on-failure
  sed -n '/: Skipped$/{n;s/^/Skipped under Wine: /;p}' "$build/Testing/Temporary/LastTest.log"
}

finish() {
  WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true
  [ -z "${board_pid:-}" ] || kill "$board_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

if [ "${1:-}" = --inside ]; then
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap finish EXIT
  inside
  exit
fi

[ "$(id -u)" -eq 0 ] || skip "not root, so no private mount namespace and /dev for Wine"
command -v unshare >/dev/null || skip "no unshare, so no private mount namespace for Wine"
unshare -m true 2>/dev/null || skip "unshare -m is refused here"
[ -x "$wine" ] && [ -x "$wineserver" ] || skip "wine64 is not installed (scripts/install-deps.sh)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "g++-mingw-w64-x86-64-posix is not installed (scripts/install-deps.sh)"
if [ ! -x build/sim/relay-board-sim ]; then
  echo "build/sim/relay-board-sim is missing: run scripts/build.sh first" >&2
  exit 1
fi

# Unoptimised: the test programs build fastest so, and speed is not tested here.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE= -DRELAY_PANEL_GUI=OFF -DRELAY_PANEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$work"
exec unshare -m "$PWD/scripts/test-wine.sh" --inside
