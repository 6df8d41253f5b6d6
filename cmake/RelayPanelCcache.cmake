# ccache for every compile of every tree (the main one, the sanitizer and fuzz
# trees, the package's and the mingw cross tree), set here so that a tree
# configured by hand gets it too.
#
# The cache is keyed on paths relative to the source root and not on the
# build folder, so a fresh clone in another folder, or a second tree of the
# same clone, finds what the first one compiled. The sloppiness lets ccache
# cache compiles that use a precompiled header, and the header itself.
#
# A launcher given on the command line (-DCMAKE_CXX_COMPILER_LAUNCHER=...) wins;
# -DRELAY_PANEL_CCACHE=OFF compiles without.

find_program(RELAY_PANEL_CCACHE_PROGRAM ccache)
option(RELAY_PANEL_CCACHE "Compile through ccache when it is installed" ON)

if(RELAY_PANEL_CCACHE AND RELAY_PANEL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(RELAY_PANEL_ENV_PROGRAM env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${RELAY_PANEL_ENV_PROGRAM}
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${RELAY_PANEL_CCACHE_PROGRAM})
endif()
