#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package of the panel, the
# simulator and their desktop files in build-package/ (a Release build of only
# what is installed, with Debian's build flags) and prints its path.
# Install it with: sudo apt-get install ./build-package/relay-panel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The flags Debian builds its own packages with: -O2, fortified,
# stack-protected, read-only relocations bound at start. No -g: the package
# is stripped. Release adds only -DNDEBUG, not its -O3 (at which GCC 12 warns
# falsely inside std::string).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DRELAY_PANEL_TESTS=OFF -DRELAY_PANEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
