#!/usr/bin/env bash
# Retakes docs/screenshot.png: the panel on a virtual display, connected to a
# simulated board, after a search, an open and a relay switched on.
# The search is pointed at an empty device folder so no real port is probed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual-display.sh
scripts/install-deps.sh
scripts/build-programs.sh >/dev/null

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run" RELAY_PANEL_DEVICE_DIR="$work/dev"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$RELAY_PANEL_DEVICE_DIR"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

start_virtual_display 800x420 "$work/xvfb.log" || exit 1
pids+=("$virtual_display_pid")
openbox >/dev/null 2>&1 & pids+=($!)  # draws the title bar
sleep 0.5
build-run/sim/relay-board-sim --publish relay-board-sim --state 5 >/dev/null & pids+=($!)
build-run/app/qt/relay-panel & pids+=($!)

# Waits for the panel's window and returns its id.
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name "Laboratório 04" 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the panel's window did not appear" >&2; exit 1; }
sleep 0.5

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-0.5}"; }
click 313 188 1.5   # Procurar Portas
click 416 188 1.0   # Abrir Porta
click 312 96 1.0    # relay 0
import -frame -window "$window" docs/screenshot.png
echo "docs/screenshot.png written"
