#!/usr/bin/env bash
# Installs what building and running the panel needs and this machine lacks
# (scripts/install-deps.sh --run: no test tools), builds the panel and the
# simulator alone (scripts/build-programs.sh, in build-run/), and starts the
# panel with a simulated board beside it. The board is published as
# "relay-board-sim" in the folder the port search reads, so "Procurar Portas"
# lists it next to any real board. Closing the panel stops the simulator;
# Ctrl-C stops both (exit status 130).
#
# Usage: scripts/run.sh [--virtual-display]
#   --virtual-display  on a machine with no display, start the panel on a
#                      virtual one (Xvfb, on a free display number) that
#                      nobody sees, for demonstrations and screenshots;
#                      without it such a machine gets a message and exit
#                      status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/virtual-display.sh

usage() { sed -n 's/^# \{0,1\}//; 10,15p' "$0"; }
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

if has_display; then
  scripts/install-deps.sh --run
else
  scripts/install-deps.sh --run --virtual-display
fi
scripts/build-programs.sh

work=$(mktemp -d)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The panel ends on the same Ctrl-C, having put its port back; the status
# then tells the caller it was interrupted.
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulator prints its device once the board is up and published. If it
# ends first it has said why (most often: another run's simulator publishes
# the name), and a panel started anyway would find no board.
start_board() {
  build-run/sim/relay-board-sim --publish relay-board-sim >"$work/board" &
  local sim=$! status=0
  pids+=("$sim")
  for _ in $(seq 100); do
    [ -s "$work/board" ] && return
    if ! kill -0 "$sim" 2>/dev/null; then
      wait "$sim" || status=$?
      echo "run.sh: the simulated board did not start (status $status; its reason above)," \
        "so the panel is not started. If another scripts/run.sh is running, close" \
        "its panel first." >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run.sh: the simulated board gave no device within 10 s" >&2
  exit 1
}

start_board
if ! has_display; then
  start_virtual_display 1024x768 "$work/xvfb.log" ||
    { echo "run.sh: no virtual display, so no panel" >&2; exit 1; }
  pids+=("$virtual_display_pid")
  echo "No display found: starting the panel on a virtual one (Xvfb, display $DISPLAY)." >&2
fi
# Its status is run.sh's, but only once a Ctrl-C's trap has had its turn.
status=0
build-run/app/qt/relay-panel || status=$?
exit "$status"
