#!/usr/bin/env bash
# The Windows port layer, relayctl, relay-board-check and their tests,
# cross-built with mingw-w64 in build-mingw/ and run under Wine against the
# Linux relay-board-sim of build/ (scripts/build.sh makes it).
#
# Wine runs only isolated, in a private /dev and a fresh prefix whose one COM
# port, COM7, is the simulator's pseudo-terminal (scripts/wine-sandbox.sh);
# without root or unshare the tests are skipped, never run unisolated.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-sandbox.sh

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

# A check that Wine cannot make skips its test with the reason, shown here
# since CTest shows nothing of a test that passed. The simulator plays a
# faulty board too, for a test that maps it to a COM port of its own while
# it runs.
run_tests() {
  RELAY_WINE_PORT=$com_port RELAY_WINE_PTY=$board_pty RELAY_WINE_STTY=$(command -v stty) \
    RELAY_WINE_SIM=$PWD/build/sim/relay-board-sim \
    ctest --test-dir "$build" --output-on-failure
  sed -n '/: Skipped$/{n;s/^/Skipped under Wine: /;p}' "$build/Testing/Temporary/LastTest.log"
}


if [ "${1:-}" = --inside ]; then
  wine_sandbox_run_inside
  exit
fi

missing=$(wine_sandbox_missing)
[ -z "$missing" ] || skip "$missing"
if [ ! -x build/sim/relay-board-sim ]; then
  echo "build/sim/relay-board-sim is missing: run scripts/build.sh first" >&2
  exit 1
fi

wine_tree_configure "$build"
cmake --build "$build" -j"$(nproc)"
mkdir -p "$work"
exec unshare -m "$PWD/scripts/test-wine.sh" --inside
