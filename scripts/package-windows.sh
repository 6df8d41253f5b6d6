#!/usr/bin/env bash
# Installs what is missing, then cross-builds the Windows programs with
# mingw-w64 (optimised, statically linked, in build-mingw-release/) and packs
# build-mingw-release/relay-panel-VERSION-windows-x64.zip: relay-panel.exe,
# relayctl.exe, relay-board-check.exe with its Portuguese catalogue (in
# share\locale beside it), the read-me in Portuguese and English and
# LICENSE.txt (the project's licence and the notices of the compiler's
# runtime linked into the programs), as text for Windows; beside it the same
# files as an installer made with nsis,
# relay-panel-VERSION-windows-x64-setup.exe, which also puts relayctl on the
# user's PATH. Prints both paths. Nothing needs installing beside the
# programs: the build fails if one imports a DLL that is not Windows's own.
# scripts/test-wine-installer.sh tries the installer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-mingw-release
# Configured as bench/win32/bench-wine-flood.sh configures it, which measures
# these very programs.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DRELAY_PANEL_TESTS=OFF \
  -DRELAY_PANEL_BENCH=ON --no-warn-unused-cli >/dev/null
cmake --build "$build" -j"$(nproc)" --target relay-panel relayctl relay-board-check
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Windows's own DLLs, which every Windows has; anything else (the compiler's
# libstdc++, libgcc, libwinpthread) would have to travel with the programs.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|msvcrt|ole32|oleaut32|uxtheme|msftedit|riched20|imm32|winmm|version|ws2_32|dwmapi|msimg32|oleacc|usp10|ntdll|bcrypt|setupapi|cfgmgr32|ucrtbase|api-ms-win-.*)\.dll$'
check_imports() {
  local dlls foreign
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p')
  foreign=$(tr 'A-Z' 'a-z' <<<"$dlls" | grep -vE "$system_dlls" || true)
  if [ -n "$foreign" ]; then
    echo "$1 needs DLLs that are not Windows's own:" $foreign >&2
    exit 1
  fi
  echo "$(basename "$1") imports only Windows's DLLs:" $dlls
}

stage=$build/relay-panel-$version-windows-x64
rm -rf "$stage" "$stage.zip" "$stage-setup.exe"
mkdir -p "$stage"
for program in app/win32/relay-panel.exe relayctl/relayctl.exe board_check/relay-board-check.exe; do
  check_imports "$build/$program"
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$program")" "$build/$program"
done
# The board check's catalogues, where it looks for them: beside it, as the
# build lays them out (share\locale\LANGUAGE\LC_MESSAGES).
(cd "$build/board_check" && find share -name '*.mo' -exec cp --parents -t "$OLDPWD/$stage" {} +)
if ! compgen -G "$stage/share/locale/*/LC_MESSAGES/relay-board-check.mo" >/dev/null; then
  echo "$build/board_check holds no catalogue of relay-board-check" >&2
  exit 1
fi
# Text as Windows editors expect it: CR LF, and UTF-8 with a byte-order
# mark, which every Notepad reads as UTF-8.
windows_text() {
  printf '\357\273\277'
  sed "s/@VERSION@/$version/g; s/\$/\r/"
}
for text in LEIA-ME.txt README.txt; do
  windows_text <"packaging/windows/$text" >"$stage/$text"
done
sed -e '/^@LICENSE@$/{r LICENSE' -e 'd}' packaging/windows/LICENSE.txt.in | windows_text >"$stage/LICENSE.txt"
(cd "$build" && zip -qrX "$(basename "$stage").zip" "$(basename "$stage")")

# The installer holds the same files; its version information wants four numbers.
version4=$(IFS=.; parts=($version 0 0 0); echo "${parts[*]:0:4}")
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
  -DICON="$PWD/packaging/windows/relay-panel.ico" -DSTAGE="$PWD/$stage" \
  -DOUTFILE="$PWD/$stage-setup.exe" packaging/windows/relay-panel.nsi >/dev/null
echo "$stage.zip"
echo "$stage-setup.exe"
