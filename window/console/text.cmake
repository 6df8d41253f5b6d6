# The console's text model: the characters, where they wrap and the visual
# lines, in plain C++. Both the Qt console and the Win32 one draw over it, so
# it is made wherever either window is built, and only once.
if(NOT TARGET relay_console_text)
  add_library(relay_console_text STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cell_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wrap_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf8_cells.cpp)
  target_include_directories(relay_console_text PUBLIC ${PROJECT_SOURCE_DIR})
  # Plain C++: no moc, whatever the tree does for its Qt targets.
  set_target_properties(relay_console_text PROPERTIES AUTOMOC OFF)
  relay_panel_warnings(relay_console_text)
  # Every received byte passes through here: keep it optimised even in a
  # build that chose no configuration.
  if(NOT CMAKE_BUILD_TYPE)
    target_compile_options(relay_console_text PRIVATE -O2)
  endif()
endif()
