# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after its staging install: files that belong in the Debian
# package only, not in an install from source.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/../data/lintian-overrides"
  "${staged}/share/lintian/overrides/sonolume" COPYONLY)

# The programs without their symbols, and without the compilers' notes
# (.comment), as Debian strips its own packages.
file(GLOB programs "${staged}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_SONOLUME_STRIP}" --remove-section=.comment "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_SONOLUME_STRIP} could not strip ${program}")
  endif()
endforeach()
