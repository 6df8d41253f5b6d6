#!/usr/bin/env bash
# The panel on a Wayland desktop: a headless weston compositor, the panel on
# Qt's wayland platform against a simulated board. It must start there, open
# the board, get a click through to it, and leave the port as it found it
# when ended with SIGTERM. Needs a built tree (default build/); skips when
# weston or Qt's Wayland plugin is not installed.
# Usage: scripts/test-wayland.sh [BUILD_DIR]
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
child=$build/tests/app/qt/panel_wayland_child
sim=$build/sim/relay-board-sim
ctl=$build/relayctl/relayctl
for program in "$child" "$sim" "$ctl"; do
  [ -x "$program" ] || { echo "FAIL: $program is not built"; exit 1; }
done
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 0; }
[ -n "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland-*.so' -print -quit)" ] ||
  { echo "skipped: Qt's Wayland platform plugin (qt6-wayland) is not installed"; exit 0; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls `test` up to $1 tenths of a second.
within() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}

# A runtime folder of its own: the compositor's socket and the simulator's
# published link stay out of the user's session.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 \
  --log="$work/weston.log" &
pids+=($!)
if ! within 100 test -S "$XDG_RUNTIME_DIR/wayland-test"; then
  echo "FAIL: weston's headless compositor did not start:"
  tail -5 "$work/weston.log"
  exit 1
fi
export WAYLAND_DISPLAY=wayland-test

mkdir "$work/dev"
"$sim" --link "$work/dev/ttyUSB0" >"$work/sim.out" 2>&1 &
pids+=($!)
within 100 test -s "$work/sim.out"
pts=$(head -1 "$work/sim.out")

line_state() { /usr/bin/python3 tests/support/line_state.py "$pts"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

before=$(line_state)
QT_QPA_PLATFORM=wayland "$child" "$work/dev" >"$work/panel.out" 2>"$work/panel.err" &
panel=$!
pids+=($panel)
within 150 grep -qx 'clicked\|not exposed\|not open' "$work/panel.out"
for fact in "platform wayland" "desktop org.example.relay_panel" open exposed clicked; do
  grep -qx "$fact" "$work/panel.out" || fail "the panel did not say \"$fact\""
done

kill -TERM "$panel"
within 50 eval '! kill -0 "$panel" 2>/dev/null'
if kill -0 "$panel" 2>/dev/null; then
  fail "the panel still runs 5 s after SIGTERM"
  kill -9 "$panel"
fi
wait "$panel"
status=$?
[ "$status" -eq 143 ] || fail "the panel ended with status $status, not 143 (SIGTERM)"
after=$(line_state)
[ "$before" = "$after" ] || fail "the port was left changed: before $before, after $after"

# The click switched relay 0 on: the board says so, asked once the panel let go.
relays=$("$ctl" --port "$work/dev/ttyUSB0" --json status 2>&1)
case $relays in
  *'"relays": [true, false, false, false]'*) ;;
  *) fail "the board did not get the click: $relays" ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "-- panel's output:"; cat "$work/panel.out" "$work/panel.err"
  echo "-- weston's log:"; tail -20 "$work/weston.log"
  exit 1
fi
echo "ok: the panel ran on Wayland (weston, headless), a click reached the board, SIGTERM left the port as found"
