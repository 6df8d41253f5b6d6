#!/usr/bin/env bash
# The Windows window, relay-panel.exe, end to end under Wine, driven from
# outside as an operator drives it: Wine draws real X windows on a virtual
# display (Xvfb), xdotool clicks at the form's coordinates (window/qt/unit1.ui),
# screenshots show the lamps, and the simulated board (tests/wine/wine_board,
# of build/) tells what the window sent. Wine has no UI automation to ask,
# so a list's selection is judged by what the next open does.
#
#  1. the window appears with its caption, its client area and its icon;
#  2. "Procurar Portas" lists COM7 (Wine's only port here) and preselects it
#     at 115200: "Abrir Porta" becomes usable, and opens COM7 at that speed;
#  3. "Abrir Porta" sends "#TST", and the board's reply lights the lamps of
#     the relays it holds on (0 and 2);
#  4. relay 1's button sends "#R11", its lamp turns lime and its caption
#     reads as the other relays' that are on;
#  5. relayctl.exe, while the window holds COM7, goes through the window:
#     each command is echoed in purple in its console as a click's is, the
#     lamps follow the board's reply, and relayctl prints what it would with
#     a port of its own; a second program's own open of COM7 is refused
#     (where Wine can show it: Wine lets it through);
#  6. "Fechar Porta" releases the port with its line settings as before the
#     open: relayctl.exe opens COM7 at once and reads the board;
#  7. closing the window with the port open ends the program in bounded time
#     and releases the port too.
#
# Wine runs isolated as in scripts/test-wine.sh (scripts/wine-sandbox.sh),
# and is skipped, never run unisolated, where that script skips. Screenshots
# are kept in build-mingw/wine-panel/shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-sandbox.sh
source scripts/wine-window.sh

build=build-mingw
work=$PWD/$build/wine-panel
com_port=COM7
panel=$build/app/win32/relay-panel.exe
relayctl=$build/relayctl/relayctl.exe
board=build/tests/wine/wine_board

skip() {
  echo "SKIP: the Windows window under Wine: $*"
  exit 0
}

fail() {
  echo "FAIL: $*" >&2
  save_shot failure >/dev/null 2>&1 || true
  exit 1
}

pass() { echo "ok: $*"; }

# -- The steps.
start_panel() {
  (cd "$work" && exec "$wine" "$OLDPWD/$panel") >"$work/panel.log" 2>&1 &
  panel_pid=$!
  find_window
  check_window
  check_icon
  expect_lamps "0:off 1:off 2:off 3:off" "at start"
  save_shot started
}

search_ports() {
  crop "${button_rect[0]}" "$work/open-disabled.png"
  click "${search_button[@]}"
  expect_change "${button_rect[0]}" "$work/open-disabled.png" \
    "\"Procurar Portas\" found a port: \"Abrir Porta\" is enabled"
  crop "${button_rect[0]}" "$work/open-enabled.png"
  crop "${button_rect[1]}" "$work/close-disabled.png"
  [ "$(ask received)" = "received " ] || fail "the search sent bytes to the board: $(ask received)"
  pass "the search probed COM7 without writing to it"
}

open_port() {
  local before
  before=$(line_settings)
  click "${open_button[@]}"
  expect_sent '#TST' 10000 'when "Abrir Porta" opened COM7, the one port the search listed'
  [ "$(stty -F "$board_pty" speed)" = 115200 ] || fail "COM7 was opened at $(stty -F "$board_pty" speed) baud"
  pass "COM7 was opened at 115200 baud, the speed the search preselected"
  expect_lamps "0:on 1:off 2:on 3:off" "after the board's reply to #TST"
  expect_change "${button_rect[1]}" "$work/close-disabled.png" '"Fechar Porta" is enabled'
  saved_settings=$before
}

switch_relay_1() {
  crop "$(relay_rect 0)" "$work/caption-off.png"  # relay 0 is on: "OFF"
  crop "$(relay_rect 3)" "$work/caption-on.png"   # relay 3 is off: "ON"
  click "${relay_button_x[1]}" "$relay_button_y"
  expect_sent '#R11' 5000 'from relay 1'"'"'s button'
  expect_lamps "0:on 1:on 2:on 3:off" "after the board's reply @R11"
  click "${console[@]}"  # the focus off the relay button, for a plain look
  sleep 0.3
  look
  save_shot relay-1-on
  crop "$(relay_rect 1)" "$work/caption-1.png"
  [ "$(differing_pixels "$work/caption-1.png" "$work/caption-off.png")" -le 20 ] ||
    fail "relay 1's button does not read as relay 0's (on)"
  [ "$(differing_pixels "$work/caption-1.png" "$work/caption-on.png")" -gt 20 ] ||
    fail "relay 1's button still reads as relay 3's (off)"
  pass "relay 1's caption follows: it reads as relay 0's, not as relay 3's"
}

# relayctl.exe ARGS... while the window holds COM7; its output without CRs.
relayctl_out=""
run_relayctl() {
  local status=0
  relayctl_out=$(timeout 30 "$wine" "$relayctl" "$@" 2>&1 | tr -d '\r') || status=$?
  return "$status"
}

# Pixels of the sent colour (clPurple) in the console, in the last look.
purple_in_console() {
  crop "$console_rect" "$work/console.png"
  convert "$work/console.png" -fill black +opaque '#800080' -fill white -opaque '#800080' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# through_window "ARGS" OUTPUT SENT LAMPS: relayctl.exe --port COM7 ARGS
# prints OUTPUT, the board receives SENT, and the window shows it: more
# purple in its console (a command of four characters is some 160 pixels;
# the lamps alone would follow a reply to anybody's command), and LAMPS.
through_window() {
  local before after=0
  look
  before=$(purple_in_console)
  # shellcheck disable=SC2086  # ARGS is words
  run_relayctl --port "$com_port" $1 || fail "relayctl.exe $1 through the window ended $?: $relayctl_out"
  [ "$relayctl_out" = "$2" ] || fail "relayctl.exe $1 printed '$relayctl_out', not '$2'"
  expect_sent "$3" 1000 "from relayctl.exe $1"
  for _ in $(seq 50); do
    look
    after=$(purple_in_console)
    [ "$after" -gt $((before + 80)) ] && break
    sleep 0.2
  done
  [ "$after" -gt $((before + 80)) ] ||
    fail "relayctl.exe $1 left no purple echo in the window's console ($before, then $after pixels)"
  pass "relayctl.exe $1 went through the window: its echo is purple ($before, then $after pixels)"
  expect_lamps "$4" "after relayctl.exe $1"
}

relayctl_through_window() {
  through_window "off 2" "2 off" '#R20' "0:on 1:on 2:off 3:off"
  through_window "on 2" "2 on" '#R21' "0:on 1:on 2:on 3:off"
  through_window "get 2" "on" '#TST' "0:on 1:on 2:on 3:off"
  through_window "--json status" '{"port": "\\\\.\\COM7", "relays": [true, true, true, false]}' \
    '#TST' "0:on 1:on 2:on 3:off"
  save_shot relayctl-through-window
  second_open_refused
}

# The port search's probe opens COM7 and lets it go at once, writing
# nothing: a second program's open, harmless to the window.
second_open_refused() {
  run_relayctl ports --all || fail "relayctl.exe ports --all ended $?: $relayctl_out"
  local listing
  listing=$(grep -F "${com_port}" <<<"$relayctl_out") || fail "relayctl.exe ports --all did not list $com_port"
  case "$listing" in
    *"not usable: busy"*) pass "a second program's open of $com_port is refused while the window holds it" ;;
    *"not usable"*) fail "relayctl.exe ports --all: $listing" ;;
    *) echo "Skipped under Wine: a second program's open of $com_port is refused: Wine lets it through" \
      "(it checks sharing for files only); the window opens the port for itself alone" ;;
  esac
}

# relayctl.exe under Wine opens COM7 and reads the board: the port is free.
read_board_with_relayctl() {
  local out status=0
  out=$(timeout 30 "$wine" "$relayctl" --port "$com_port" status 2>&1 | tr -d '\r') || status=$?
  [ "$status" -eq 0 ] || fail "relayctl.exe status on COM7 $1 ended $status: $out"
  [ "$out" = "$(printf '0 on\n1 on\n2 on\n3 off')" ] || fail "relayctl.exe read '$out' $1"
  expect_sent '#TST' 1000 "from relayctl.exe $1"
  pass "relayctl.exe opened COM7 and read the board $1"
}

close_port() {
  click "${close_button[@]}"
  local now=""
  for _ in $(seq 50); do
    now=$(line_settings)
    [ "$now" = "$saved_settings" ] && break
    sleep 0.1
  done
  [ "$now" = "$saved_settings" ] || fail "after \"Fechar Porta\" the line reads $now, before the open $saved_settings"
  pass "\"Fechar Porta\" put the line's settings back as before the open"
  expect_change "${button_rect[0]}" "$work/open-disabled.png" '"Abrir Porta" is enabled again'
  read_board_with_relayctl 'after "Fechar Porta"'
}

close_window_with_port_open() {
  saved_settings=$(line_settings)
  click "${open_button[@]}"
  expect_sent '#TST' 10000 'when "Abrir Porta" opened COM7 again'
  close_window
  local status=0
  for _ in $(seq 100); do
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$panel_pid" 2>/dev/null && fail "relay-panel.exe still runs 10 s after its window was closed"
  wait "$panel_pid" || status=$?
  [ "$status" -eq 0 ] || fail "relay-panel.exe ended with status $status after its window was closed"
  pass "closing the window ended relay-panel.exe (status 0)"
  [ "$(line_settings)" = "$saved_settings" ] || fail "the line's settings were not put back at the close"
  read_board_with_relayctl "after the window closed"
}

inside() {
  isolate_dev
  start_board --state 10  # relays 0 and 2 on
  # Before Wine's first start: the desktop process it starts then and keeps
  # draws every window, on the display it was given.
  start_display
  make_prefix
  map_com_port
  start_panel
  search_ports
  open_port
  switch_relay_1
  relayctl_through_window
  close_port
  close_window_with_port_open
  echo "The Windows window passed under Wine"
}


if [ "${1:-}" = --inside ]; then
  wine_sandbox_run_inside
  exit
fi

missing=$(wine_sandbox_missing)
[ -z "$missing" ] || skip "$missing"
for tool in Xvfb xdotool xwininfo xprop import convert compare stty; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -x "$board" ]; then
  echo "$board is missing: run scripts/build.sh first" >&2
  exit 1
fi

# The tree scripts/test-wine.sh builds, configured the same.
wine_tree_configure "$build"
cmake --build "$build" -j"$(nproc)" --target relay-panel relayctl accessible_names
rm -rf "$work"
mkdir -p "$work"
# Every wait inside is bounded; this bounds them all together.
exec timeout --kill-after=10 300 unshare -m "$PWD/scripts/test-wine-panel.sh" --inside
