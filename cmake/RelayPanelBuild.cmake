# Shared build settings: warnings on every target, optional sanitizer, and a
# one-line helper per test executable.

if(RELAY_PANEL_SANITIZE)
  add_compile_options(-fsanitize=${RELAY_PANEL_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${RELAY_PANEL_SANITIZE})
endif()

function(relay_panel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Wshadow)
endfunction()

# relay_panel_add_test(NAME SOURCES src... LIBS lib... [LABELS label...] [GUI])
# One executable, one CTest entry. GUI tests run on Qt's offscreen platform.
function(relay_panel_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  relay_panel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(env "")
  if(T_GUI)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300)
  if(CMAKE_CROSSCOMPILING)
    # The emulator's guard skips a test it may not run (tests/win32/wine_guard.sh).
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()
