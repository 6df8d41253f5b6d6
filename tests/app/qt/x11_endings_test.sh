#!/usr/bin/env bash
# The panel on a real X server, ended from the display's side: its window
# destroyed (xdotool windowclose) or its connection killed (xdotool
# windowkill). Either way the port must be left as it was found.
# Usage: x11_endings_test.sh PANEL_ENDINGS_CHILD RELAY_BOARD_SIM
set -u
child=$1 sim=$2
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

source "$(dirname "$0")/../../../scripts/virtual-display.sh"
start_virtual_display 800x600 "$work/xvfb.log" || exit 1
pids+=("$virtual_display_pid")

mkdir "$work/dev"
"$sim" --link "$work/dev/ttyUSB0" >"$work/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
pts=$(head -1 "$work/sim.out")

line_state() { python3 "$(dirname "$0")/../../support/line_state.py" "$pts"; }

failures=0
for ending in windowclose windowkill; do
  before=$(line_state)
  QT_QPA_PLATFORM=xcb "$child" "$work/dev" >"$work/child.out" 2>"$work/child.err" &
  panel=$!
  for _ in $(seq 200); do grep -q open "$work/child.out" && break; sleep 0.05; done
  window=$(xdotool search --sync --pid "$panel" 2>/dev/null | head -1)
  xdotool "$ending" "$window"
  for _ in $(seq 100); do kill -0 "$panel" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$panel" 2>/dev/null; then
    echo "FAIL $ending: the panel is still running"
    kill -9 "$panel"
    failures=$((failures + 1))
  fi
  wait "$panel"
  after=$(line_state)
  if [ "$before" != "$after" ]; then
    echo "FAIL $ending: the port was left changed: before $before, after $after"
    failures=$((failures + 1))
  else
    echo "ok $ending"
  fi
done
exit $((failures > 0))
