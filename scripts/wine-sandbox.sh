# Sourced by the scripts that run Windows programs under Wine
# (scripts/test-wine.sh, scripts/test-wine-panel.sh,
# scripts/test-wine-installer.sh, bench/win32/).
#
# Wine probes COM ports whenever it starts, by opening the machine's serial
# devices, and maps COM1 ... to /dev/ttyS0 ...; /dev/ttyS0 can be the
# machine's console. So Wine runs only in a private mount namespace whose /dev
# is a tmpfs holding null, zero, random, urandom, tty, pts and ptmx (linked to
# pts/ptmx), with a prefix of its own whose one COM port is the slave of a
# simulated board's pseudo-terminal. Without root or unshare the caller
# skips, never runs Wine unisolated.
#
# The caller sets: work (a folder of its own), com_port (COM7), and, before
# make_prefix, board_pty (the board's /dev/pts/N); it exports WINEPREFIX.
# A caller that needs no COM port leaves com_port unset.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

# Configures TREE as the Windows tests' cross build: unoptimised (the test
# programs build fastest so, and speed is not tested here), no benchmarks.
wine_tree_configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE= -DRELAY_PANEL_BENCH=OFF --no-warn-unused-cli >/dev/null
}

# Why Wine cannot be run isolated here, if it cannot; nothing when it can.
wine_sandbox_missing() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root, so no private mount namespace and /dev for Wine"
  elif ! command -v unshare >/dev/null; then
    echo "no unshare, so no private mount namespace for Wine"
  elif ! unshare -m true 2>/dev/null; then
    echo "unshare -m is refused here"
  elif [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "wine64 is not installed (scripts/install-deps.sh)"
  elif ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "g++-mingw-w64-x86-64-posix is not installed (scripts/install-deps.sh)"
  fi
}

# Inside the namespace: the private /dev.
isolate_dev() {
  mount --make-rprivate /
  local dev=$work/dev
  mkdir -p "$dev"
  mount -t tmpfs -o mode=755,nosuid,size=64k tmpfs "$dev"
  local node
  for node in null zero random urandom tty; do
    touch "$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  mkdir "$dev/pts" "$dev/shm"
  mount --bind /dev/pts "$dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
  ln -s pts/ptmx "$dev/ptmx"
  mount --move "$dev" /dev
}

# A new prefix each run: wineboot creates it and starts mountmgr, which finds
# no serial device in this /dev to map.
make_prefix() {
  rm -rf "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  if [ -n "${com_port:-}" ]; then
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$com_port" /d "$board_pty" /f >/dev/null
  fi
  "$wineserver" -k
  "$wineserver" -w
}

# mountmgr maps the COM ports anew whenever Wine starts: every comN link it
# finds goes, then the registry's ports (ours alone) and the serial devices
# found in /dev (none here) are linked. The links are made ours alone before
# that too, and checked once Wine is up, before any Windows program runs.
map_com_port() {
  find "$WINEPREFIX/dosdevices" -maxdepth 1 -iname 'com*' -exec rm -f {} +
  ln -s "$board_pty" "$WINEPREFIX/dosdevices/${com_port,,}"
  "$wineserver" -p
  "$wine" cmd /c exit >/dev/null 2>&1
  local links
  links=$(cd "$WINEPREFIX/dosdevices" && find . -maxdepth 1 -iname 'com*' -printf '%f -> %l\n')
  if [ "$links" != "${com_port,,} -> $board_pty" ]; then
    echo "the prefix maps other COM ports than ours:" >&2
    echo "$links" >&2
    exit 1
  fi
  echo "Wine's COM ports: $links"
}

# The process id of this prefix's Wine server, which every Windows program
# of the prefix works through; found by its program and its WINEPREFIX.
wineserver_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "$(readlink -f "$wineserver")" ] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${proc#/proc/}"
    return
  done
}

# Ends what the caller started in the namespace: the programs whose ids it
# keeps in panel_pid, wm_pid, xvfb_pid and board_pid (those it set), and the
# prefix's Wine server.
wine_sandbox_finish() {
  local pid
  for pid in "${panel_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true
  [ -z "${board_pid:-}" ] || kill "$board_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Runs the caller's `inside` as the namespace's own process: Wine quiet and
# without its .NET and browser installers, no display of the caller's (a
# stage that draws starts its own), and everything ended at exit.
wine_sandbox_run_inside() {
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap wine_sandbox_finish EXIT
  inside
}
