# Shared build settings: warnings on every target, optional sanitizer, and a
# one-line helper per test executable.

option(RELAY_PANEL_PCH "Precompile GoogleTest's header for the tests" ON)

if(RELAY_PANEL_SANITIZE)
  add_compile_options(-fsanitize=${RELAY_PANEL_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${RELAY_PANEL_SANITIZE})
endif()

function(relay_panel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Wshadow)
endfunction()

# relay_panel_add_test(NAME SOURCES src... LIBS lib... [LABELS label...] [GUI])
# One executable, one CTest entry. GUI tests run on Qt's offscreen platform.
# The test is labelled with the rooms it is built from (RelayPanelRooms.cmake);
# LABELS adds labels of another kind (hand_off).
function(relay_panel_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  relay_panel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  relay_panel_test_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "")
  if(T_GUI)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300)
  relay_panel_label_tests_here()
  if(CMAKE_CROSSCOMPILING)
    # The emulator's guard skips a test it may not run (tests/wine/wine_guard.sh).
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# Every test source parses GoogleTest's header: it is precompiled once per
# tree, in a target of its own, and reused by every test program; one per
# program would cost more than it saves in programs of one or two sources.
# Precompiling Qt's headers too was measured and dropped: it cost as much as
# it saved (22 s of CPU and 244 MB per tree against about 1 s for each of some
# twenty sources).
# The compiler takes a precompiled header only if it was made with the same
# code model as the source that uses it (-Winvalid-pch, added with it, says
# when not). Qt's users are compiled position-independent (-fPIC), so every
# test program is, whether it links Qt or not.
function(relay_panel_test_pch name)
  if(NOT RELAY_PANEL_PCH)
    return()
  endif()
  set(holder relay_panel_test_pch)
  if(NOT TARGET ${holder})
    set(source ${CMAKE_BINARY_DIR}/${holder}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Makes the tests' precompiled header.\n")
    add_library(${holder} OBJECT ${source})
    # Built where the first test is, but of no room (RelayPanelRooms.cmake).
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF RELAY_PANEL_NO_ROOM TRUE)
    relay_panel_warnings(${holder})
    relay_panel_position_independent(${holder})
    target_link_libraries(${holder} PRIVATE GTest::gtest)
    target_precompile_headers(${holder} PRIVATE <gtest/gtest.h>)
  endif()
  relay_panel_position_independent(${name})
  target_precompile_headers(${name} REUSE_FROM ${holder})
endfunction()

# Windows code is position-independent without asking.
function(relay_panel_position_independent target)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
endfunction()
