# SPDX-License-Identifier: GPL-3.0-or-later
# The project's changelog (CHANGELOG.md, whose opening paragraph gives its
# form) made into the Debian package's changelog and the release notes of
# the AppStream metadata, so that a release is written down once.

# Sets out_var to text with the characters XML reserves escaped.
function(sonolume_xml_escape out_var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Writes the Debian changelog of CHANGELOG, each version with the package
# revision REVISION and signed by MAINTAINER, to DEBIAN_OUT, and sets
# RELEASES_VAR to the metadata's <release> elements. A line that fits
# neither form stops the configuration with its number.
function(sonolume_changelog changelog revision maintainer debian_out releases_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
  file(READ "${changelog}" text)
  set(debian "")
  set(releases "")
  set(version "")
  set(item "")
  set(number 0)

  macro(fail why)
    message(FATAL_ERROR "${changelog}:${number}: ${why}")
  endmacro()
  macro(end_item)
    if(NOT item STREQUAL "")
      sonolume_xml_escape(item "${item}")
      string(APPEND releases "          <li>${item}</li>\n")
      set(item "")
    endif()
  endmacro()
  macro(end_release)
    end_item()
    if(NOT version STREQUAL "")
      string(APPEND debian "\n -- ${maintainer}  ${debian_date}\n")
      string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
    endif()
  endmacro()

  # Line by line without CMake lists, which a ';' or '[' in the text would break.
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    math(EXPR number "${number} + 1")

    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      end_release()
      set(version "${CMAKE_MATCH_1}")
      set(date "${CMAKE_MATCH_2}")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "${date}" "+%a, %d %b %Y %H:%M:%S +0000"
        OUTPUT_VARIABLE debian_date OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0)
        fail("no such date: ${date}")
      endif()
      if(NOT debian STREQUAL "")
        string(APPEND debian "\n")
      endif()
      string(APPEND debian "sonolume (${version}-${revision}) unstable; urgency=medium\n\n")
      string(APPEND releases "    <release version=\"${version}\" date=\"${date}\">\n      <description>\n        <ul>\n")
    elseif(line MATCHES "^## ")
      fail("a release heading reads '## VERSION (YYYY-MM-DD)', not '${line}'")
    elseif(version STREQUAL "" OR line STREQUAL "")
      # The introduction, or a blank line between items.
    elseif(line MATCHES "^(- |  )([^ ].*)$")
      string(LENGTH "${line}" length)
      # The Debian changelog indents by two more, and lintian wants at most 80.
      if(length GREATER 78)
        fail("longer than 78 characters")
      endif()
      if(CMAKE_MATCH_1 STREQUAL "- ")
        end_item()
        set(item "${CMAKE_MATCH_2}")
        string(APPEND debian "  * ${CMAKE_MATCH_2}\n")
      elseif(NOT item STREQUAL "")
        string(APPEND item " ${CMAKE_MATCH_2}")
        string(APPEND debian "    ${CMAKE_MATCH_2}\n")
      else()
        fail("a continued line with no item before it")
      endif()
    else()
      fail("neither a release heading '## VERSION (YYYY-MM-DD)' nor an item '- text': ${line}")
    endif()
  endwhile()
  end_release()
  if(releases STREQUAL "")
    message(FATAL_ERROR "${changelog} holds no release")
  endif()

  # Rewritten only when it changes, so that a new configuration rebuilds nothing.
  file(WRITE "${debian_out}.new" "${debian}")
  file(COPY_FILE "${debian_out}.new" "${debian_out}" ONLY_IF_DIFFERENT)
  string(REGEX REPLACE "\n$" "" releases "${releases}")
  set(${releases_var} "${releases}" PARENT_SCOPE)
endfunction()
