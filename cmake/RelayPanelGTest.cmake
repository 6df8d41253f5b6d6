# GoogleTest for the tests: the installed one, or, in a cross build (whose
# target has no GoogleTest installed), one built here from Debian's
# googletest sources with the same compiler. Either way the tests link
# GTest::gtest and GTest::gtest_main.

if(CMAKE_CROSSCOMPILING)
  set(RELAY_PANEL_GTEST_SOURCES /usr/src/googletest CACHE PATH
      "GoogleTest sources to build for the target (Debian's googletest package)")
  if(NOT EXISTS ${RELAY_PANEL_GTEST_SOURCES}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${RELAY_PANEL_GTEST_SOURCES}: install "
                        "Debian's googletest package or set RELAY_PANEL_GTEST_SOURCES")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${RELAY_PANEL_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names them GTest::gtest and GTest::gtest_main too.
else()
  find_package(GTest REQUIRED)
endif()
