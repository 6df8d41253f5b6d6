#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel with a simulated board
# beside it. The board is published as "relay-board-sim" in the folder the
# port search reads, so "Procurar Portas" lists it next to any real board.
# Closing the panel stops the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

build/sim/relay-board-sim --publish relay-board-sim >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT INT TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the panel on a virtual one (Xvfb :99)." >&2
  Xvfb :99 -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$sim" "$xvfb" 2>/dev/null; wait 2>/dev/null || true' EXIT INT TERM
  export DISPLAY=:99
  sleep 1
fi
build/app/relay-panel
