# Test labels from the build graph, so that the quick loop runs a change's
# tests without a second copy of that graph to keep up to date.
#
# A room is a folder of the project that defines a target: protocol, serial,
# window/qt, window/qt/console, tests/support ... A test's folder under tests/
# belongs to the longest room outside tests/ that it names (tests/serial/win32
# is serial's, tests/window/qt/console the Qt console's); a folder of tests
# that names none is a room of its own (tests/support is "support", tests/wine
# "wine").
#
# Each test is labelled with:
#   - its own folder's room,
#   - the room of every target of the project that it is built from or runs:
#     its program (the target of the test's name), the targets in its
#     RELAY_PANEL_RUNS test property (what a script test runs), and
#     everything these link or depend on (add_dependencies), to the end of
#     the chain,
#   - its folder itself (tests/serial/win32, packaging), for the stages that
#     choose tests by where they live,
#   - the extra LABELS relay_panel_add_test was given (hand_off).
# Every tree writes the rooms it builds to relay-rooms.txt in its build folder.

# The project's own folders below `dir` that define targets, outside tests/,
# as paths relative to the project's root.
function(relay_panel_collect_rooms dir out)
  set(rooms ${${out}})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  if(targets AND rel AND NOT rel MATCHES "^(tests/|\\.\\./)")
    list(APPEND rooms ${rel})
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    relay_panel_collect_rooms(${subdir} rooms)
  endforeach()
  set(${out} ${rooms} PARENT_SCOPE)
endfunction()

# The room of a folder of the project, given the rooms outside tests/ (a
# list variable).
function(relay_panel_room_of dir rooms_var out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  if(NOT rel MATCHES "^tests/")
    set(${out} ${rel} PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^tests/" "" rel ${rel})
  string(REGEX REPLACE "/.*" "" room ${rel})  # a room of the tests' own
  set(longest "")
  foreach(candidate IN LISTS ${rooms_var})
    string(LENGTH "${candidate}" length)
    string(LENGTH "${longest}" longest_length)
    if((rel STREQUAL candidate OR rel MATCHES "^${candidate}/") AND length GREATER longest_length)
      set(longest ${candidate})
    endif()
  endforeach()
  if(longest)
    set(room ${longest})
  endif()
  set(${out} ${room} PARENT_SCOPE)
endfunction()

# The project's targets that `seeds` link or depend on, seeds included.
function(relay_panel_target_closure out)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending target)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(no_room ${target} RELAY_PANEL_NO_ROOM)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source_dir})
    if(imported OR no_room OR rel MATCHES "^\\.\\./")
      continue()  # Qt's, GoogleTest's, or a build aid's: of no room
    endif()
    list(APPEND seen ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(depends ${target} MANUALLY_ADDED_DEPENDENCIES)
    foreach(next IN LISTS links depends)
      if(next)
        list(APPEND pending ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Labels every test of the current folder, once its targets are all defined.
function(relay_panel_label_tests)
  set(rooms "")
  relay_panel_collect_rooms(${PROJECT_SOURCE_DIR} rooms)
  relay_panel_room_of(${CMAKE_CURRENT_SOURCE_DIR} rooms own_room)
  file(RELATIVE_PATH own_folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} RELAY_PANEL_RUNS runs)
    get_test_property(${test} LABELS extra)
    set(seeds ${test})  # relay_panel_add_test's program has the test's name
    if(runs)
      list(APPEND seeds ${runs})
    endif()
    relay_panel_target_closure(targets ${seeds})
    set(built "")
    foreach(seed IN LISTS seeds)
      if(TARGET ${seed})
        list(APPEND built ${seed})
      endif()
    endforeach()
    list(JOIN built " " built)
    set_property(GLOBAL APPEND PROPERTY RELAY_PANEL_TEST_TARGETS "${test} ${built}")
    set(test_rooms ${own_room})
    foreach(target IN LISTS targets)
      get_target_property(source_dir ${target} SOURCE_DIR)
      relay_panel_room_of(${source_dir} rooms room)
      list(APPEND test_rooms ${room})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY RELAY_PANEL_TEST_ROOMS ${test_rooms})
    set(labels ${test_rooms} ${own_folder})
    if(extra)
      list(APPEND labels ${extra})
    endif()
    list(REMOVE_DUPLICATES labels)
    list(SORT labels)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
  endforeach()
endfunction()

# Labels the current folder's tests at the end of its CMakeLists.txt (the
# deferred call sees every target the folder's tests use); once per folder.
function(relay_panel_label_tests_here)
  get_property(scheduled DIRECTORY PROPERTY RELAY_PANEL_LABELS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY RELAY_PANEL_LABELS_SCHEDULED TRUE)
    cmake_language(DEFER CALL relay_panel_label_tests)
  endif()
endfunction()

# The project's targets defined in `dir` and below.
function(relay_panel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${subdir})
    if(NOT rel MATCHES "^\\.\\./")
      relay_panel_collect_targets(${subdir} below)
      list(APPEND targets ${below})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# What the scripts read from a configured tree, in its build folder:
#   relay-rooms.txt              every room of the tree, one a line, to place
#                                a changed file in (the longest that its path,
#                                less a leading tests/, starts with),
#   relay-rooms/PROGRAM.txt      the rooms each program is built from, for the
#                                stages that run programs rather than tests,
#   relay-tests.txt              each test's name and the targets to build
#                                for it (its program, what it runs), for a
#                                tree that builds only the tests it runs.
function(relay_panel_write_rooms)
  set(rooms "")
  relay_panel_collect_rooms(${PROJECT_SOURCE_DIR} rooms)
  get_property(all_rooms GLOBAL PROPERTY RELAY_PANEL_TEST_ROOMS)
  relay_panel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    relay_panel_room_of(${source_dir} rooms room)
    list(APPEND all_rooms ${room})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      relay_panel_target_closure(closure ${target})
      set(program_rooms "")
      foreach(linked IN LISTS closure)
        get_target_property(linked_dir ${linked} SOURCE_DIR)
        relay_panel_room_of(${linked_dir} rooms linked_room)
        list(APPEND program_rooms ${linked_room})
      endforeach()
      relay_panel_write_list(${PROJECT_BINARY_DIR}/relay-rooms/${target}.txt program_rooms)
    endif()
  endforeach()
  relay_panel_write_list(${PROJECT_BINARY_DIR}/relay-rooms.txt all_rooms)
  get_property(test_targets GLOBAL PROPERTY RELAY_PANEL_TEST_TARGETS)
  relay_panel_write_list(${PROJECT_BINARY_DIR}/relay-tests.txt test_targets)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL relay_panel_write_rooms)

# Writes a list variable's items, sorted and each once, one a line.
function(relay_panel_write_list file list_var)
  set(items ${${list_var}})
  list(REMOVE_DUPLICATES items)
  list(SORT items)
  list(JOIN items "\n" text)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n")
endfunction()
