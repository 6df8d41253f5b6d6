#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel with a simulated board
# beside it. The board is published as "relay-board-sim" in the folder the
# port search reads, so "Procurar Portas" lists it next to any real board.
# Closing the panel stops the simulator.
#
# Usage: scripts/run.sh [--virtual-display]
#   --virtual-display  on a machine with no display, start the panel on a
#                      virtual one (Xvfb :99) that nobody sees, for
#                      demonstrations and screenshots; without it such a
#                      machine gets a message and exit status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n 's/^# \{0,1\}//; 7,11p' "$0"; }
virtual_display=false
for arg in "$@"; do
  case $arg in
    --virtual-display) virtual_display=true ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
# Checked before building: on a server or over plain ssh the panel would
# otherwise start where nobody can see it, and seem to hang.
if ! has_display && ! $virtual_display; then
  cat >&2 <<'MESSAGE'
run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the panel's
window would have nowhere to appear. Run this from a desktop session (or over
ssh -X), or run 'scripts/run.sh --virtual-display' to start the panel on an
invisible virtual display (Xvfb) for a demonstration or a screenshot.
MESSAGE
  exit 1
fi

scripts/build.sh

build/sim/relay-board-sim --publish relay-board-sim >/dev/null &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT INT TERM

if ! has_display; then
  echo "No display found: starting the panel on a virtual one (Xvfb :99)." >&2
  Xvfb :99 -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$sim" "$xvfb" 2>/dev/null; wait 2>/dev/null || true' EXIT INT TERM
  export DISPLAY=:99
  sleep 1
fi
build/app/relay-panel
