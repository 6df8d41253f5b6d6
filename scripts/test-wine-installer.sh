#!/usr/bin/env bash
# The Windows installer, as scripts/package-windows.sh makes it, under Wine:
# its icon and its uninstaller's are ours, and, in a fresh prefix, for each
# user PATH of the table below, it installs silently (/S) and the script
# checks
#   - the files, each the zip's (folders whole), and the uninstaller;
#   - the Start menu entry, and the uninstaller listed in the installed
#     programs;
#   - the user's PATH (HKCU\Environment, as `reg query` reads it): the
#     folder added once, everything else as it was, the type kept; left as
#     it was when the folder is there already or the new value would be too
#     long for the installer to read back whole;
#   - `relayctl --version` typed in a Command Prompt (`cmd /c`) started
#     afterwards, which finds relayctl through that PATH, and fails where
#     the PATH was left without it;
# then uninstalls silently and checks that nothing is left: no files, no
# folder, no Start menu entry, no uninstaller entry, and the PATH exactly as
# before the installation.
#
# Wine runs isolated as in scripts/test-wine.sh (scripts/wine-sandbox.sh),
# and is skipped, never run unisolated, where that script skips.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-sandbox.sh

build=build-mingw-release
work=$PWD/$build/wine-installer
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\relay-panel'
shortcut='Painel de Relés.lnk'
# Measured with Wine 8.0: a new program's PATH ends with the first 1019
# characters of the user's Path (the registry holds all of it).
wine_path_chars=1019
# share holds relay-board-check.exe's catalogues.
installed_files="LEIA-ME.txt LICENSE.txt README.txt relay-board-check.exe relay-panel.exe relayctl.exe share uninstall.exe"

skip() {
  echo "SKIP: the Windows installer under Wine: $*"
  exit 0
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pass() { echo "ok: $*"; }

# -- Wine, each call bounded.
run_wine() { timeout 120 "$wine" "$@"; }

# The value of a Windows environment variable, as a new program sees it.
windows_variable() {
  run_wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'
}

unix_path() {
  run_wine winepath -u "$1" 2>/dev/null | tr -d '\r'
}

# Waits for every program of the prefix to end: the uninstaller runs on
# from a copy of itself after the one started has returned.
wait_for_prefix() {
  timeout 60 "$wineserver" -w || fail "Wine's programs still ran 60 s after $1"
}

# A PATH as a message shows it: a long one cut in the middle.
shown() {
  if [ ${#1} -le 160 ]; then echo "'$1'"; else echo "'${1:0:60}...${1: -90}' (${#1} characters)"; fi
}

# -- The user's PATH, described as "TYPE VALUE", or "none" when it has none.
read_user_path() {
  local out
  out=$(run_wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r') || {
    echo none
    return
  }
  sed -n 's/^    Path    \(REG_[A-Z_]*\)    /\1 /p' <<<"$out"
}

set_user_path() {
  if [ "$1" = none ]; then
    run_wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true
  else
    run_wine reg add 'HKCU\Environment' /v Path /t "${1%% *}" /d "${1#* }" /f >/dev/null ||
      fail "reg add could not set the user's PATH"
  fi
  [ "$(read_user_path)" = "$1" ] || fail "the user's PATH reads $(shown "$(read_user_path)") after setting it to $(shown "$1")"
}

# -- The checks.
# The names of a folder's files, sorted, on one line.
names_in() {
  find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | paste -sd' '
}

# The icon in the resources of $1 holds the very images of ours.
check_icon() {
  local dir image
  dir=$work/icons/$(basename "$1")
  rm -rf "$dir"
  mkdir -p "$dir/theirs" "$dir/ours"
  wrestool -x -t14 "$1" -o "$dir/theirs.ico" 2>/dev/null || fail "$1 has no icon"
  icotool -x -o "$dir/theirs" "$dir/theirs.ico" 2>/dev/null
  icotool -x -o "$dir/ours" packaging/windows/relay-panel.ico 2>/dev/null
  for image in "$dir"/ours/*.png "$dir"/theirs/*.png; do
    echo "$(identify -format '%wx%h' "$image") $(convert "$image" rgba:- | md5sum)"
  done | sort | uniq -u | grep -q . &&
    fail "the icon of $(basename "$1") is not relay-panel.ico: its images are $(names_in "$dir/theirs")"
  pass "the icon of $(basename "$1") is relay-panel.ico"
}

check_installed() {
  local name
  [ "$(names_in "$install_dir")" = "$installed_files" ] ||
    fail "the installation holds $(names_in "$install_dir"), not $installed_files"
  for name in $installed_files; do
    [ "$name" = uninstall.exe ] || diff -rq "$install_dir/$name" "$zip_dir/$name" >/dev/null ||
      fail "the installed $name is not the zip's"
  done
  [ -f "$start_menu/$shortcut" ] || fail "no Start menu entry $shortcut"
  grep -qaF 'relay-panel.exe' "$start_menu/$shortcut" || fail "$shortcut does not open relay-panel.exe"
  run_wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r' |
    grep -qF "\"$install_dir_windows\\uninstall.exe\"" || fail "the installed programs do not list the uninstaller"
}

check_removed() {
  [ ! -e "$install_dir" ] || fail "the uninstaller left its folder, holding $(names_in "$install_dir")"
  [ ! -e "$start_menu/$shortcut" ] || fail "the uninstaller left the Start menu entry"
  ! run_wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left $uninstall_key"
}

# relayctl --version in a Command Prompt started from elsewhere, found
# through the PATH alone (yes), or not (no). Prints what was checked.
check_relayctl_in_cmd() {
  local value=${2#* } out status=0
  if [ ${#value} -gt "$wine_path_chars" ]; then
    echo "Skipped under Wine: relayctl in cmd with a PATH of ${#value} characters: Wine hands" \
      "a program only the first $wine_path_chars characters of the user's Path" >&2
    echo "cmd not tried"
    return
  fi
  out=$(cd "$work" && run_wine cmd /c relayctl --version 2>&1 | tr -d '\r') || status=$?
  if [ "$1" = yes ]; then
    if [ "$status" -ne 0 ] || [ "$out" != "$relayctl_version" ]; then
      fail "relayctl --version in cmd printed '$out' (status $status), not '$relayctl_version'"
    fi
    echo "relayctl found by cmd"
  else
    [ "$status" -ne 0 ] || fail "cmd found relayctl through a PATH without its folder: $out"
    echo "relayctl not found by cmd"
  fi
}

# check_user_path EXPECTED WHEN
check_user_path() {
  [ "$(read_user_path)" = "$1" ] ||
    fail "$2 the user's PATH reads $(shown "$(read_user_path)"), not $(shown "$1")"
}

# try_case NAME BEFORE AFTER INSTALLS ON_PATH: the user's PATH is BEFORE,
# and is AFTER after INSTALLS installations (@DIR@ stands for the
# installation's folder), relayctl found there or not (ON_PATH yes or no);
# then BEFORE again after the uninstallation.
try_case() {
  local name=$1 before=${2//@DIR@/$install_dir_windows} after=${3//@DIR@/$install_dir_windows}
  local relayctl
  set_user_path "$before"
  for _ in $(seq "$4"); do
    run_wine "$setup" /S >"$work/setup.log" 2>&1 || fail "$name: the installer ended $?"
    wait_for_prefix "the installation"
  done
  check_installed
  check_user_path "$after" "$name: after the installation"
  relayctl=$(check_relayctl_in_cmd "$5" "$after")
  if [ -z "$uninstaller_icon_checked" ]; then
    check_icon "$install_dir/uninstall.exe"
    uninstaller_icon_checked=1
  fi
  run_wine "$install_dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "$name: the uninstaller ended $?"
  wait_for_prefix "the uninstallation"
  check_removed
  check_user_path "$before" "$name: after the uninstallation"
  pass "$name: installed$([ "$4" -gt 1 ] && echo " $4 times"), $relayctl, all removed"
}

# A PATH of LENGTH characters, of folders that do not exist, each short
# enough for cmd (MAX_PATH), the last one not ending in ";".
long_path() {
  local entry path=""
  entry="C:\\long\\$(head -c 90 /dev/zero | tr '\0' x);"
  while [ ${#path} -lt "$1" ]; do path+=$entry; done
  path=${path:0:$1}
  [ "${path: -1}" != ";" ] || path="${path%;}x"
  echo "$path"
}

try_cases() {
  # The longest value the installer writes: one it can read back whole.
  local longest=$((nsis_max_strlen - 2)) room
  room=$((longest - 1 - ${#install_dir_windows}))
  try_case "no PATH of the user's" none "REG_EXPAND_SZ @DIR@" 1 yes
  try_case "a PATH with variables, installed twice" 'REG_EXPAND_SZ %USERPROFILE%\bin;C:\tools' \
    'REG_EXPAND_SZ %USERPROFILE%\bin;C:\tools;@DIR@' 2 yes
  try_case "a PATH ending in ;" 'REG_SZ C:\tools;' 'REG_SZ C:\tools;@DIR@;' 1 yes
  local by_hand="REG_SZ C:\\tools;${install_dir_windows^^}\\"
  try_case "the folder put there by hand" "$by_hand" "$by_hand" 1 yes
  try_case "a PATH at the longest the installer writes" "REG_SZ $(long_path "$room")" \
    "REG_SZ $(long_path "$room");@DIR@" 1 yes
  try_case "a PATH one character longer" "REG_SZ $(long_path $((room + 1)))" \
    "REG_SZ $(long_path $((room + 1)))" 1 no
  try_case "a PATH longer than the installer reads" "REG_EXPAND_SZ $(long_path 1500)" \
    "REG_EXPAND_SZ $(long_path 1500)" 1 no
}

inside() {
  isolate_dev
  # No .desktop files for the Start menu entry in the caller's home.
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  make_prefix
  install_dir_windows="$(windows_variable LOCALAPPDATA)\\Programs\\relay-panel"
  install_dir=$(unix_path "$install_dir_windows")
  start_menu=$(unix_path "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
  relayctl_version=$(run_wine "$zip_dir/relayctl.exe" --version | tr -d '\r')
  uninstaller_icon_checked=""
  try_cases
  echo "The Windows installer passed under Wine"
}

if [ "${1:-}" = --inside ]; then
  setup=$2 zip_dir=$3 nsis_max_strlen=$4
  wine_sandbox_run_inside
  exit
fi

missing=$(wine_sandbox_missing)
[ -z "$missing" ] || skip "$missing"
for tool in makensis wrestool icotool identify convert unzip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

packaged=$(scripts/package-windows.sh | tail -2)
zip=$(head -1 <<<"$packaged")
setup=$PWD/$(tail -1 <<<"$packaged")
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work/zip"
zip_dir=$(echo "$work"/zip/*)
check_icon "$setup"
nsis_max_strlen=$(makensis -HDRINFO | grep -o 'NSIS_MAX_STRLEN=[0-9]*' | cut -d= -f2)
# Every wait inside is bounded; this bounds them all together.
exec timeout --kill-after=10 600 unshare -m "$PWD/scripts/test-wine-installer.sh" --inside \
  "$setup" "$zip_dir" "$nsis_max_strlen"
