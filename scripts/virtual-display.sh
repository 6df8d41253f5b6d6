# shellcheck shell=bash
# Sourced by every script that draws on a virtual X display (scripts/run.sh,
# scripts/screenshot.sh, the Wine window's scripts, the benchmarks and tests
# that need a real X server).
#
# start_virtual_display WIDTHxHEIGHT LOG
#   Starts Xvfb on a display number no other server uses (Xvfb picks it
#   itself: -displayfd), its output in LOG, and waits for it, up to 10 s.
#   Then exports DISPLAY and sets virtual_display_pid, for the caller to end.
#   When the server does not come up, says so with what it said, and returns 1.
start_virtual_display() {
  local size=$1 log=$2 number=""
  # A session of its own: a Ctrl-C at the terminal reaches the programs on
  # the display, which end cleanly, and not the server under them first.
  # (The scripts run without job control, so setsid runs Xvfb as this very
  # process rather than forking it.)
  setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$log.display" >"$log" 2>&1 &
  virtual_display_pid=$!
  # The number arrives as one line once the server takes connections.
  for _ in $(seq 100); do
    IFS= read -r number <"$log.display" && [ -n "$number" ] && break
    number=""
    kill -0 "$virtual_display_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ]; then
    if kill -0 "$virtual_display_pid" 2>/dev/null; then
      echo "the virtual display (Xvfb) did not come up within 10 s; it said:" >&2
      kill "$virtual_display_pid" 2>/dev/null || true
    else
      echo "the virtual display (Xvfb) failed to start; it said:" >&2
    fi
    wait "$virtual_display_pid" 2>/dev/null || true
    sed 's/^/  /' "$log" >&2
    return 1
  fi
  export DISPLAY=:$number
}
