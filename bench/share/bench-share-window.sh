#!/usr/bin/env bash
# The share as users meet it: the real panel on a virtual X display (Xvfb),
# opened on a simulated board by clicks, serving relayctl; beside it, in the
# same run, a second simulated board that relayctl opens itself.
#
#   bench/share/bench-share-window.sh [RUNS [IDLE_SECONDS]]   (100 and 20)
#
# Prints the median and worst time of `relayctl on 2` / `off 2`, from start to
# exit, through the panel and on relayctl's own port, interleaved; then the
# panel's CPU time over IDLE_SECONDS with its port open and nothing arriving,
# with sharing on and with RELAY_PANEL_SHARE=0. Uses build/ (scripts/build.sh).
# The search looks only at the published simulated boards: no real port is
# probed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/virtual-display.sh
runs=${1:-100}
idle=${2:-20}
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run RELAY_PANEL_DEVICE_DIR=$work/dev
mkdir -m 700 "$XDG_RUNTIME_DIR" "$RELAY_PANEL_DEVICE_DIR"
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display 800x420 "$work/xvfb.log" || exit 1
pids+=("$virtual_display_pid")
# Listed first, so the search preselects it; the other is relayctl's own.
build/sim/relay-board-sim --publish a-shared >/dev/null &
pids+=($!)
build/sim/relay-board-sim --publish b-own >/dev/null &
pids+=($!)
ports=$XDG_RUNTIME_DIR/relay-panel/ports
for _ in $(seq 50); do [ -e "$ports/a-shared" ] && [ -e "$ports/b-own" ] && break; sleep 0.1; done

# Starts the panel, searches and opens by clicks; sets panel and window.
start_panel() {
  build/app/qt/relay-panel >/dev/null 2>&1 &
  panel=$!
  window=""
  for _ in $(seq 50); do
    window=$(xdotool search --pid "$panel" --name "Laboratório" 2>/dev/null | head -1) &&
      [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "bench-share-window: the panel's window did not appear" >&2; exit 1; }
  sleep 0.5
  xdotool mousemove --window "$window" 313 188 click 1 # Procurar Portas
  sleep 1.5
  xdotool mousemove --window "$window" 416 188 click 1 # Abrir Porta
  sleep 1
}

stop_panel() {
  kill "$panel"
  wait "$panel" 2>/dev/null || true
}

# CPU seconds (user and system) the process has used.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}

# The share of one core the panel uses over `idle` seconds.
idle_share() {
  local before after
  before=$(cpu_seconds "$panel")
  sleep "$idle"
  after=$(cpu_seconds "$panel")
  awk -v a="$after" -v b="$before" -v s="$idle" 'BEGIN { printf "%.3f %%", 100 * (a - b) / s }'
}

# Milliseconds `relayctl --port PORT on|off 2` takes, start to exit.
timed() {
  local start end
  start=$(date +%s%N)
  build/relayctl/relayctl --port "$1" "$2" 2 >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# "median M ms, worst W ms" of microsecond figures on standard input.
summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "median %.2f ms, worst %.2f ms", v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

start_panel
[ -S "$XDG_RUNTIME_DIR/relay-panel/shared/$(printf 'tty-%d-%d' \
  "$((0x$(stat -L -c %t "$ports/a-shared")))" "$((0x$(stat -L -c %T "$ports/a-shared")))")" ] ||
  { echo "bench-share-window: the panel does not share its port" >&2; exit 1; }
: >"$work/panel.us"
: >"$work/own.us"
for run in $(seq "$runs"); do
  state=$([ $((run % 2)) -eq 1 ] && echo on || echo off)
  timed "$ports/a-shared" "$state" >>"$work/panel.us"
  timed "$ports/b-own" "$state" >>"$work/own.us"
done
echo "relayctl on/off 2, $runs runs each, the panel on Xvfb ($DISPLAY):"
echo "  through the panel: $(summary <"$work/panel.us")"
echo "  on its own port:   $(summary <"$work/own.us")"
echo "idle panel, port open, $idle s: sharing on $(idle_share)"
stop_panel
export RELAY_PANEL_SHARE=0
start_panel
echo "idle panel, port open, $idle s: sharing off $(idle_share)"
stop_panel
