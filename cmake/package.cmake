# SPDX-License-Identifier: GPL-3.0-or-later
# Installing Sonolume as a desktop application: the menu entry, the icon, the
# AppStream metadata and the manual pages beside the program and its tools,
# and a Debian package of it all (cpack -G DEB in a Release build directory).

# One reverse-DNS name ties the menu entry, the icon, the metadata and the
# running program's windows together. The project has no domain of its own;
# the binaries keep the plain name sonolume.
set(SONOLUME_APP_ID io.github.sonolume.Sonolume)
target_compile_definitions(sonolume_core PUBLIC SONOLUME_APP_ID="${SONOLUME_APP_ID}")
# The sound server shows it beside every stream of the program.
target_compile_definitions(sonolume_audio PRIVATE SONOLUME_APP_ID="${SONOLUME_APP_ID}")

# Who answers for the package, and where the project lives on the web. The
# project has no public home, contact address or screenshot address yet: by
# default the package names no web address, and its maintainer's address is
# under .invalid, a domain that exists nowhere.
set(SONOLUME_MAINTAINER "Sonolume developers <no-address-yet@sonolume.invalid>" CACHE STRING
  "Maintainer of the Debian package and signer of its changelog, as 'Name <address>'")
set(SONOLUME_HOMEPAGE_URL "" CACHE STRING "The project's home page (https://; none when empty)")
set(SONOLUME_BUGTRACKER_URL "" CACHE STRING "Where to report problems (https://; none when empty)")
set(SONOLUME_SCREENSHOT_URL "" CACHE STRING
  "Web address where docs/styles.png is published, for the AppStream screenshot (https://; none when empty)")
if(NOT SONOLUME_MAINTAINER MATCHES "^[^<>\n]*[^<> \n] <[^<>@ \n]+@[^<>@ \n]+\\.[^<>@ \n]+>$")
  message(FATAL_ERROR "SONOLUME_MAINTAINER must read 'Name <address>', not '${SONOLUME_MAINTAINER}'")
endif()
foreach(url SONOLUME_HOMEPAGE_URL SONOLUME_BUGTRACKER_URL SONOLUME_SCREENSHOT_URL)
  if(NOT "${${url}}" STREQUAL "" AND NOT "${${url}}" MATCHES "^https://[^ \t\n\"<>]+$")
    message(FATAL_ERROR "${url} must be an https:// address without spaces, not '${${url}}'")
  endif()
endforeach()

set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/package)

# The menu entry starts the program by the path it is installed at, which is
# known only when installing (cmake --install --prefix, or CPack's own prefix).
install(CODE "
  set(TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/data/sonolume.desktop.in\")
  set(OUTPUT \"${package_dir}/install/${SONOLUME_APP_ID}.desktop\")
  set(APP_ID \"${SONOLUME_APP_ID}\")
  set(PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sonolume\")
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
    set(PROGRAM \"${CMAKE_INSTALL_BINDIR}/sonolume\")
  endif()
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/desktopentry.cmake\")
")
install(FILES ${package_dir}/install/${SONOLUME_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Earlier installs named the entry and the icon plain sonolume, and that entry
# started plain sonolume, which a menu does not find in ~/.local/bin.
install(CODE "
  file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/sonolume.desktop\"
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/sonolume.svg\")
")
install(FILES data/sonolume.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SONOLUME_APP_ID}.svg)

# The Debian changelog and the metadata's release notes, from the project's changelog.
include(cmake/changelog.cmake)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
sonolume_changelog(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${CPACK_DEBIAN_PACKAGE_RELEASE}
  "${SONOLUME_MAINTAINER}" ${package_dir}/changelog.Debian SONOLUME_RELEASES)

# AppStream metadata, for software centres.
set(SONOLUME_URLS "")
foreach(type homepage bugtracker)
  string(TOUPPER ${type} name)
  if(SONOLUME_${name}_URL)
    sonolume_xml_escape(url "${SONOLUME_${name}_URL}")
    string(APPEND SONOLUME_URLS "\n  <url type=\"${type}\">${url}</url>")
  endif()
endforeach()
set(SONOLUME_SCREENSHOTS "")
if(SONOLUME_SCREENSHOT_URL)
  sonolume_xml_escape(url "${SONOLUME_SCREENSHOT_URL}")
  set(SONOLUME_SCREENSHOTS "
  <screenshots>
    <screenshot type=\"default\">
      <caption>Every style at the same moment of a song</caption>
      <image>${url}</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(data/sonolume.metainfo.xml.in ${package_dir}/${SONOLUME_APP_ID}.metainfo.xml @ONLY)
install(FILES ${package_dir}/${SONOLUME_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages from scdoc sources, and the Debian changelog, compressed as
# Debian wants them (gzip -9n: the best compression, no name or time stamp).
find_program(SCDOC scdoc REQUIRED)
set(compressed_docs)
function(add_compressed_doc source)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${package_dir}/${name}.gz
    COMMAND gzip -9nc ${source} > ${package_dir}/${name}.gz
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  set(compressed_docs ${compressed_docs} ${package_dir}/${name}.gz PARENT_SCOPE)
endfunction()
foreach(page sonolume.1 sonolume-analyze.1 sonolume-render.1)
  configure_file(docs/man/${page}.scd ${package_dir}/man/${page}.scd @ONLY)
  add_custom_command(
    OUTPUT ${package_dir}/man/${page}
    COMMAND ${SCDOC} < ${package_dir}/man/${page}.scd > ${package_dir}/man/${page}
    DEPENDS ${package_dir}/man/${page}.scd
    COMMENT "Manual page ${page}")
  add_compressed_doc(${package_dir}/man/${page})
  install(FILES ${package_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_compressed_doc(${package_dir}/changelog.Debian)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

# The licence of each part, in the Debian copyright format.
set(SONOLUME_COPYRIGHT_SOURCE "")
if(SONOLUME_HOMEPAGE_URL)
  set(SONOLUME_COPYRIGHT_SOURCE "\nSource: ${SONOLUME_HOMEPAGE_URL}")
endif()
configure_file(data/copyright.in ${package_dir}/copyright @ONLY)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sonolume)

# The Debian package.
set(CPACK_PACKAGE_NAME sonolume)
set(CPACK_PACKAGE_CONTACT "${SONOLUME_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SONOLUME_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live audio visualizer in a thin strip on top of every window")
set(CPACK_PACKAGE_DESCRIPTION "Sonolume listens to what the computer plays, or to the microphone, and
draws it live in a thin strip that stays at the bottom of the screen, above
every window. Fourteen styles draw the band spectrum or the waveform in eight
colour gradients or a cycling hue; a tray menu starts and stops it, and a
preferences window keeps every setting. It captures through PulseAudio or
PipeWire.
.
The package also holds sonolume-analyze, which prints the band spectrum of an
audio file or of live capture as JSON lines, and sonolume-render, which
renders an audio file through any style to PNG images.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform is a plugin, which no library the programs link to
# brings: without it the program cannot start on a Wayland session that has
# no X display.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS pavucontrol)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped in packageextras.cmake, as Debian's own packages are.
set(CPACK_SONOLUME_STRIP "${CMAKE_STRIP}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/packageextras.cmake)
include(CPack)

if(SONOLUME_BUILD_TESTS)
  add_test(NAME Package.DesktopEntryStartsTheProgram
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/desktop-entry-test ${CMAKE_CURRENT_SOURCE_DIR} ${SONOLUME_APP_ID})
  add_test(NAME Package.Changelog
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/changelog-test ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME Package.BuildOptions
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/build-options-test ${CMAKE_CURRENT_SOURCE_DIR} ${SONOLUME_APP_ID})
  add_test(NAME Package.InstalledFiles
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/installed-files-test
      ${CMAKE_CURRENT_BINARY_DIR} ${SONOLUME_APP_ID} ${PROJECT_VERSION})
endif()
