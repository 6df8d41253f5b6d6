# Sourced by the scripts that drive relay-panel.exe under Wine from outside
# (scripts/test-wine-panel.sh, bench/win32/bench-wine-flood.sh): the board
# (tests/wine/wine_board of build/, as a coprocess), the virtual display,
# the window found by its caption, clicks at the form's coordinates and
# looks at its pixels. Wine has no UI automation to ask, so the window is
# judged by what the board receives and by what the screen shows.
#
# The caller defines fail and pass (one message each), and sets work (its
# folder) and board (wine_board's path) before these run.

source scripts/virtual-display.sh

caption='Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - https://relay-panel.example.org'

# Client-area coordinates of the controls' centres and of the lamps, from
# window/qt/unit1.ui. Lamps: relay r's lime lamp at lime_x[r], red at red_x[r].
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

# -- The board: wine_board as a coprocess; `ask` sends one command and
# reads its one answer, within a bound.
# start_board [--state MASK]
start_board() {
  coproc BOARD { "$board" "$@"; }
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

# -- The display: Xvfb on a free display number (scripts/virtual-display.sh);
# openbox, when there, draws the title bar as a desktop would.
start_display() {
  start_virtual_display 1024x600 "$work/xvfb.log" || fail "Xvfb did not start (see above)"
  xvfb_pid=$virtual_display_pid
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

# The window's icon as Wine hands it to the window manager (_NET_WM_ICON:
# width, height, then ARGB pixels, for each size): the trident, black on
# transparent, so every pixel of the first image is black (at any opacity)
# and some are opaque, which the icon Wine gives a program without one is not.
# Prints "WxH" for the trident, "none" with no icon, "other" for another one.
icon_seen() {
  xprop -id "$window" -notype 32c _NET_WM_ICON 2>/dev/null | sed 's/^[^=]*=//' |
    tr ',' '\n' | awk 'NR == 1 { w = $1 } NR == 2 { n = w * $1 }
      NR > 2 && NR <= n + 2 { if ($1 % 16777216) coloured++; if ($1 >= 4278190080) opaque++ }
      END { if (n <= 0) print "none"; else if (!coloured && opaque) print w "x" n / w; else print "other" }'
}

# Wine sets the property after the window appears, so it is waited for, up
# to 10 s.
check_icon() {
  local seen=none
  for _ in $(seq 100); do
    seen=$(icon_seen)
    case $seen in none | other) sleep 0.1 ;; *) break ;; esac
  done
  case $seen in
    none) fail "the window has no icon (_NET_WM_ICON) 10 s after it appeared" ;;
    other) fail "the window's icon is not the black-on-transparent trident 10 s after it appeared" ;;
  esac
  pass "the window shows its icon: $seen pixels, black on transparent"
}

# Closes the window as a user does, with Alt+F4 (which the window manager
# or Wine turns into the window's close).
close_window() {
  timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null ||
    timeout 10 xdotool windowfocus --sync "$window" || true
  xdotool key --clearmodifiers alt+F4
}

# -- Looking and clicking, in client-area coordinates.
click() {
  read_geometry
  xdotool mousemove "$((origin_x + $1))" "$((origin_y + $2))" click 1
  # Off the window, so that no button is drawn hovered in the next look.
  xdotool mousemove 0 0
}

# A look at the screen, with the window's place read anew: the window
# manager may place it after it appears.
look() {
  read_geometry
  import -silent -window root "$work/shot.png"
}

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
  convert "$work/shot.png" -format "${format% }" info: | sed 's/\([0-9A-F]\{6\}\)[0-9A-F]\{2\}\b/\1/g'
}

# A control's rectangle "WxH+X+Y" (client coordinates) cut from the last look.
crop() {
  local out=$2 size=${1%%+*} rest=${1#*+}
  convert "$work/shot.png" -crop "$size+$((origin_x + ${rest%+*}))+$((origin_y + ${rest#*+}))" +repage "$out"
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
console_rect=209x193+8+32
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

