# `cpack -G DEB` in the build folder: a package of exactly what
# `cmake --install` puts in place, under /usr, stripped, its Depends worked
# out by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Relay Panel maintainers")
set(CPACK_PACKAGE_CONTACT "Relay Panel maintainers <relay-panel@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator panel for a four-relay board on a serial port")
# The long description, wrapped as it is to show in apt and dpkg.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_SOURCE_DIR}/description.txt)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET relay-panel)
  # The icon and the skin's arrow are SVG, drawn through Qt's SVG plugins,
  # which no linker sees; Qt's own texts in Portuguese are a catalogue it
  # loads at start. The fonts are the look-alikes the window asks for, and
  # Qt's Wayland plugin lets the panel run as a Wayland client (without it,
  # through XWayland).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-wayland")
endif()
if(TARGET relay-bridge)
  # libmosquitto itself comes through the libraries relay-bridge links; a
  # broker of the lab's own is the usual other end. The maintainer script
  # makes the bridge's user.
  if(CPACK_DEBIAN_PACKAGE_RECOMMENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", mosquitto")
  else()
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mosquitto")
  endif()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
