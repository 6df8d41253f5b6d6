#!/usr/bin/env bash
# Remakes packaging/windows/relay-panel.ico from window/qt/resources/usb-trident.svg,
# the icon the Linux window and package show. Run it after changing the SVG and
# commit the result: the Windows build takes the .ico as it is, since the
# cross build cannot run the Qt program that draws the SVG.
#
# The SVG is drawn by packaging/render_icon (built in build/, the main tree,
# with Qt's SVG renderer, as for the Linux package) at the sizes Windows asks
# for (the title bar, the taskbar, Explorer's views), and ImageMagick packs
# them: 32-bit images with transparency, the 256-pixel one as PNG.
set -euo pipefail
cd "$(dirname "$0")/../.."

sizes=(16 20 24 32 40 48 64 256)
out=packaging/windows/relay-panel.ico
[ -d build ] || { echo "build/ is missing: run scripts/build.sh first" >&2; exit 1; }
cmake --build build --target render_icon >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/packaging/render_icon window/qt/resources/usb-trident.svg "$work" "${sizes[@]}"
pngs=()
for size in "${sizes[@]}"; do pngs+=("$work/$size.png"); done
convert "${pngs[@]}" -type TrueColorAlpha -define png:color-type=6 \
  -define png:exclude-chunks=date,time "$out"
identify "$out"
