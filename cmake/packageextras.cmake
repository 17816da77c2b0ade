# Run by CPack after its staging install: files that belong in the Debian
# package only, not in an install from source.
configure_file("${CMAKE_CURRENT_LIST_DIR}/../data/lintian-overrides"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/sonolume" COPYONLY)
