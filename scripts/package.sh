#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package of the panel, the
# simulator and their desktop files in build-package/ (a Release build of only
# what is installed, with Debian's build flags: scripts/release-flags.sh) and
# prints its path.
# Install it with: sudo apt-get install ./build-package/relay-panel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

source scripts/release-flags.sh
cmake -S . -B build-package -G Ninja "${release_flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
  -DRELAY_PANEL_TESTS=OFF -DRELAY_PANEL_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
