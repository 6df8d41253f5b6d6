#!/usr/bin/env bash
# The Windows window, relay-panel.exe, end to end under Wine, driven from
# outside as an operator drives it: Wine draws real X windows on a virtual
# display (Xvfb), xdotool clicks at the form's coordinates (window/unit1.ui),
# screenshots show the lamps, and the simulated board (tests/wine/wine_board,
# of build/) tells what the window sent. Wine has no UI automation to ask,
# so a list's selection is judged by what the next open does.
#
#  1. the window appears with its caption and its client area;
#  2. "Procurar Portas" lists COM7 (Wine's only port here) and preselects it
#     at 115200: "Abrir Porta" becomes usable, and opens COM7 at that speed;
#  3. "Abrir Porta" sends "#TST", and the board's reply lights the lamps of
#     the relays it holds on (0 and 2);
#  4. relay 1's button sends "#R11", its lamp turns lime and its caption
#     reads as the other relays' that are on;
#  5. "Fechar Porta" releases the port with its line settings as before the
#     open: relayctl.exe opens COM7 at once and reads the board;
#  6. closing the window with the port open ends the program in bounded time
#     and releases the port too.
#
# Wine runs isolated as in scripts/test-wine.sh (scripts/wine-sandbox.sh),
# and is skipped, never run unisolated, where that script skips. Screenshots
# are kept in build-mingw/wine-panel/shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-sandbox.sh

build=build-mingw
work=$PWD/$build/wine-panel
com_port=COM7
panel=$build/app/win32/relay-panel.exe
relayctl=$build/relayctl/relayctl.exe
board=build/tests/wine/wine_board
caption='Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - https://relay-panel.example.org'

# Client-area coordinates of the controls' centres and of the lamps, from
# window/unit1.ui. Lamps: relay r's lime lamp at lime_x[r], red at red_x[r].
search_button=(313 188)
open_button=(416 188)
close_button=(520 188)
relay_button_x=(312 400 488 576)
relay_button_y=96
lime_x=(292 380 468 556)
red_x=(332 420 508 596)
lamp_y=64
console=(112 128)
lime=00FF00
red=FF0000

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

# -- The board: wine_board as a coprocess; `ask` sends one command and
# reads its one answer, within a bound.
start_board() {
  coproc BOARD { "$board" --state 10; }
  board_pid=$BOARD_PID
  read -r -t 10 board_pty <&"${BOARD[0]}" || fail "wine_board gave no pseudo-terminal"
  case "$board_pty" in
    /dev/pts/*) ;;
    *) fail "wine_board gave '$board_pty', not a pseudo-terminal" ;;
  esac
}

ask() {
  local answer
  echo "$1" >&"${BOARD[1]}"
  IFS= read -r -t "${2:-30}" answer <&"${BOARD[0]}" || fail "wine_board did not answer '$1'"
  echo "$answer"
}

expect_sent() {
  local answer
  answer=$(ask "expect $1 ${2:-5000}")
  [ "$answer" = ok ] || fail "the board did not receive $1 (${answer#timeout }) $3"
  pass "the board received $1 $3"
}

# -- The display: Xvfb picks a free display number; openbox, when there,
# draws the title bar as a desktop would.
start_display() {
  local number
  Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    number=$(cat "$work/display")
    [ -n "$number" ] && break
    sleep 0.1
  done
  [ -n "$number" ] || fail "Xvfb did not start (see $work/xvfb.log)"
  export DISPLAY=:$number
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
  fi
}

# -- The window: found by its caption; the client area's origin on the
# screen, from the X window Wine made for it.
find_window() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name 'Sistemas Embarcados' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$panel_pid" 2>/dev/null || fail "relay-panel.exe ended before its window appeared"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window with the caption appeared within 30 s"
}

read_geometry() {
  local info x y width height
  # xwininfo's absolute position: xdotool's counts a reparenting window
  # manager's frame twice.
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  # Wine's X window is the client area when a window manager draws the frame,
  # the whole window with its frame otherwise: the frame's sides and bottom
  # are as wide as each other, and the rest is the title bar.
  local side=$(((width - 628) / 2))
  origin_x=$((x + side))
  origin_y=$((y + height - 258 - side))
  client_size="${width}x${height}"
  x_window_at="$x,$y"
}

check_window() {
  local name
  name=$(xdotool getwindowname "$window")
  [ "$name" = "$caption" ] || fail "the caption reads '$name'"
  pass "the window appeared, captioned '$caption'"
  read_geometry
  echo "the window's X window: $client_size at $x_window_at, client area from $origin_x,$origin_y"
  case $client_size in
    628x258) pass "its client area is 628 x 258" ;;
    *) echo "note: Wine's X window is $client_size, the frame taken as drawn by Wine" ;;
  esac
}

# -- Looking and clicking, in client-area coordinates.
click() {
  xdotool mousemove "$((origin_x + $1))" "$((origin_y + $2))" click 1
  # Off the window, so that no button is drawn hovered in the next look.
  xdotool mousemove 0 0
}

shot=$work/shot.png
look() { import -silent -window root "$shot"; }

save_shot() {
  mkdir -p "$work/shots"
  import -silent -window root "$work/shots/$1.png"
  echo "screenshot: $work/shots/$1.png"
}

# The colours (RRGGBB) at client points "x,y x,y ...", in the last look.
colours() {
  local format="" point
  for point in "$@"; do
    format+="%[hex:p{$((origin_x + ${point%,*})),$((origin_y + ${point#*,}))}] "
  done
  convert "$shot" -format "${format% }" info: | sed 's/\([0-9A-F]\{6\}\)[0-9A-F]\{2\}\b/\1/g'
}

# A control's rectangle "WxH+X+Y" (client coordinates) cut from the last look.
crop() {
  local geometry=$1 out=$2 size=${1%%+*} rest=${1#*+}
  convert "$shot" -crop "$size+$((origin_x + ${rest%+*}))+$((origin_y + ${rest#*+}))" +repage "$out"
}

# How many pixels two crops differ in, beyond a little anti-aliasing.
differing_pixels() {
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 || true
}

# The lamps as "r:on" / "r:off" / "r:?" for the four relays, in the last look.
lamps() {
  local points=() relay
  for relay in 0 1 2 3; do
    points+=("${lime_x[relay]},$lamp_y" "${red_x[relay]},$lamp_y")
  done
  local found=($(colours "${points[@]}")) state=()
  for relay in 0 1 2 3; do
    local lime_seen=${found[relay * 2]} red_seen=${found[relay * 2 + 1]}
    if [ "$lime_seen" = "$lime" ] && [ "$red_seen" != "$red" ]; then
      state+=("$relay:on")
    elif [ "$lime_seen" != "$lime" ] && [ "$red_seen" = "$red" ]; then
      state+=("$relay:off")
    else
      state+=("$relay:?($lime_seen,$red_seen)")
    fi
  done
  echo "${state[*]}"
}

# Waits up to 10 s for the lamps to read $1.
expect_lamps() {
  local seen=""
  for _ in $(seq 50); do
    look
    seen=$(lamps)
    [ "$seen" = "$1" ] && { pass "lamps: $1 $2"; return; }
    sleep 0.2
  done
  fail "lamps read '$seen', not '$1' $2"
}

button_rect=(81x25+376+176 81x25+480+176)  # Abrir Porta, Fechar Porta
relay_rect() { echo "65x33+$((relay_button_x[$1] - 32))+80"; }

# Waits up to 20 s for the rectangle $1 to look different from the image $2.
expect_change() {
  for _ in $(seq 100); do
    look
    crop "$1" "$work/now.png"
    [ "$(differing_pixels "$work/now.png" "$2")" -gt 20 ] && { pass "$3"; return; }
    sleep 0.2
  done
  fail "$3: it still looks as before"
}

# What a Windows program sets of the line, through its DCB, as stty shows it
# on the Linux side: speed, character size, parity, stop bits. (Wine turns a
# DCB into termios flags of its own, so the rest of termios is not what the
# program put back; its time-outs live in Wine's handle and go with it.)
line_settings() {
  stty -F "$board_pty" -a | grep -oE 'speed [0-9]+ baud|-?parenb|-?cstopb|cs[5-8]' | paste -sd' '
}

# -- The steps.
start_panel() {
  (cd "$work" && exec "$wine" "$OLDPWD/$panel") >"$work/panel.log" 2>&1 &
  panel_pid=$!
  find_window
  check_window
  sleep 1
  look
  save_shot started
  [ "$(lamps)" = "0:off 1:off 2:off 3:off" ] || fail "at start the lamps read '$(lamps)'"
  pass "at start every relay is shown off"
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
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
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
  start_board
  # Before Wine's first start: the desktop process it starts then and keeps
  # draws every window, on the display it was given.
  start_display
  make_prefix
  map_com_port
  start_panel
  search_ports
  open_port
  switch_relay_1
  close_port
  close_window_with_port_open
  echo "The Windows window passed under Wine"
}

finish() {
  local pid
  for pid in "${panel_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true
  [ -z "${board_pid:-}" ] || kill "$board_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

if [ "${1:-}" = --inside ]; then
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap finish EXIT
  inside
  exit
fi

missing=$(wine_sandbox_missing)
[ -z "$missing" ] || skip "$missing"
for tool in Xvfb xdotool xwininfo import convert compare stty; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -x "$board" ]; then
  echo "$board is missing: run scripts/build.sh first" >&2
  exit 1
fi

# The tree scripts/test-wine.sh builds (unoptimised), configured the same.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE= -DRELAY_PANEL_GUI=OFF -DRELAY_PANEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target relay-panel relayctl
rm -rf "$work"
mkdir -p "$work"
# Every wait inside is bounded; this bounds them all together.
exec timeout --kill-after=10 300 unshare -m "$PWD/scripts/test-wine-panel.sh" --inside
