# The release being built, as the newest entry of packaging/changelog states
# it. That file is the one release history: the package ships it, and the
# AppStream metadata and the manual pages take their date from it. Its newest
# version must be project(VERSION), so a version raised in one place only
# stops the configure instead of shipping two numbers.
#
# Sets RELAY_PANEL_RELEASE_DATE (YYYY-MM-DD).

function(relay_panel_read_release changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} title LIMIT_COUNT 1 REGEX "^${PROJECT_NAME} \\(")
  file(STRINGS ${changelog} signature LIMIT_COUNT 1 REGEX "^ -- ")

  string(REGEX MATCH "^${PROJECT_NAME} \\(([^)]+)\\)" matched "${title}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog}: the newest entry is '${CMAKE_MATCH_1}', project(VERSION) "
                        "is '${PROJECT_VERSION}'; add an entry for this version")
  endif()

  # " -- Name <mail>  Tue, 15 Dec 2026 11:31:22 +0000"
  string(REGEX MATCH ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) "
         matched "${signature}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(NOT matched OR month EQUAL -1)
    message(FATAL_ERROR "${changelog}: no date can be read in '${signature}'")
  endif()
  math(EXPR month "${month} + 1")
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  foreach(part day month)
    if(${part} LESS 10)
      string(REGEX REPLACE "^0?" "0" ${part} "${${part}}")
    endif()
  endforeach()
  set(RELAY_PANEL_RELEASE_DATE ${year}-${month}-${day} PARENT_SCOPE)
endfunction()

relay_panel_read_release(${PROJECT_SOURCE_DIR}/packaging/changelog)
