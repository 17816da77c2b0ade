# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the menu entry for the program installed at PROGRAM, from TEMPLATE
# into OUTPUT, with the icon APP_ID. Run with cmake -P, or included by the
# install step, which knows the prefix only then.
#
# A menu starts the program by its Exec line with the PATH of a fresh login
# session, which holds the standard directories only (on Debian ~/.local/bin
# is not among them): there the plain name, elsewhere the absolute path.

foreach(input TEMPLATE OUTPUT PROGRAM APP_ID)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "desktopentry.cmake: ${input} is not set")
  endif()
endforeach()

get_filename_component(program_dir "${PROGRAM}" DIRECTORY)
get_filename_component(program_name "${PROGRAM}" NAME)
if(program_dir MATCHES "^(/usr/local/bin|/usr/bin|/bin)$")
  set(SONOLUME_EXEC "${program_name}")
elseif(PROGRAM MATCHES "[\n\r]")
  message(FATAL_ERROR "A menu entry cannot start a program whose path holds a line break: ${PROGRAM}")
elseif(PROGRAM MATCHES "^[A-Za-z0-9/._+,:@=-]+$")
  # Nothing in it that the Exec key reserves.
  set(SONOLUME_EXEC "${PROGRAM}")
else()
  # Quoted whole, with '"', '`', '$' and '\' escaped inside the quotes; the
  # key file format then escapes every backslash once more.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${PROGRAM}")
  string(REPLACE "\\" "\\\\" SONOLUME_EXEC "\"${quoted}\"")
endif()
# '%' opens a field code: a literal one is doubled.
string(REPLACE "%" "%%" SONOLUME_EXEC "${SONOLUME_EXEC}")

set(SONOLUME_APP_ID "${APP_ID}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
