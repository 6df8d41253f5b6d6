# shellcheck shell=bash disable=SC2034
# Sourced by scripts/build.sh and scripts/package.sh: the configure arguments
# of an optimised tree, with the flags Debian builds its own packages with
# (-O2 -g, fortified, stack-protected, read-only relocations bound at start).
# The package strips what it installs, as Debian does. Release adds only
# -DNDEBUG, not its -O3 (at which GCC 12 warns falsely inside std::string).
#
# The main tree and the package's tree compile alike, so the package's
# objects are ccache's hits from the main tree (cmake/RelayPanelCcache.cmake).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
release_flags=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
