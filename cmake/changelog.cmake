# Reads CHANGELOG.md, the one record of the releases, and makes from it what the package and the
# AppStream metadata say about them:
#   MVX_RELEASE_DATE        the newest release's date, YYYY-MM-DD
#   MVX_RELEASES_XML        the AppStream <release> elements, newest first
#   MVX_DEBIAN_CHANGELOG    a file with the Debian changelog, in dpkg's format
# The project's version stays in project() alone: the newest release must be that version, so a
# version bumped without its changelog entry stops the configuration rather than ship unrecorded.
# Include after MVX_PACKAGE_MAINTAINER is set: Debian's format signs every entry.

set(_mvx_changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_mvx_changelog})

# "Wed, 16 Dec 2026 00:00:00 +0000" for 2026-12-16; dpkg and lintian check the weekday.
function(_mvx_rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${iso}")
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day_of_month ${CMAKE_MATCH_3})
  # Without their leading zeros, so that math() cannot take them for anything but base 10.
  string(REGEX REPLACE "^0" "" month "${month}")
  string(REGEX REPLACE "^0" "" day "${day_of_month}")
  # Sakamoto's method: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day_of_month} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(_mvx_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${_mvx_changelog} _text)
# Line by line, hiding from CMake's lists the semicolons and brackets the text may hold.
string(REPLACE ";" "<mvx-semicolon>" _text "${_text}")
string(REPLACE "[" "<mvx-open>" _text "${_text}")
string(REPLACE "]" "<mvx-close>" _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")

set(_debian "")
set(_xml "")
set(_version "")
set(_item "")
set(_newest_version "")
set(_newest_date "")
set(_line_number 0)

# Ends the item being read: one "  * " entry in Debian's changelog, one <li> in AppStream's.
macro(_mvx_end_item)
  if(NOT _item STREQUAL "")
    string(REPLACE "<mvx-semicolon>" ";" _plain "${_item}")
    string(REPLACE "<mvx-open>" "[" _plain "${_plain}")
    string(REPLACE "<mvx-close>" "]" _plain "${_plain}")
    string(REPLACE "\n" " " _flat "${_plain}")
    _mvx_xml_escape("${_flat}" _escaped)
    string(APPEND _xml "          <li>${_escaped}</li>\n")
    string(REGEX REPLACE "\n" "\n    " _indented "${_plain}")
    string(APPEND _debian "  * ${_indented}\n")
    set(_item "")
  endif()
endmacro()

macro(_mvx_end_release)
  _mvx_end_item()
  if(NOT _version STREQUAL "")
    if(NOT _has_items)
      message(FATAL_ERROR "CHANGELOG.md: release ${_version} has no items")
    endif()
    string(APPEND _xml "        </ul>\n      </description>\n    </release>\n")
    _mvx_rfc2822_date(${_date} _signed)
    string(APPEND _debian "\n -- ${MVX_PACKAGE_MAINTAINER}  ${_signed}\n\n")
  endif()
endmacro()

foreach(_line IN LISTS _lines)
  math(EXPR _line_number "${_line_number} + 1")
  if(_line MATCHES "^## ([0-9]+(\\.[0-9]+)*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    set(_next_version ${CMAKE_MATCH_1})
    set(_next_date ${CMAKE_MATCH_3})
    _mvx_end_release()
    set(_version ${_next_version})
    set(_date ${_next_date})
    set(_has_items FALSE)
    if(_newest_version STREQUAL "")
      set(_newest_version ${_version})
      set(_newest_date ${_date})
    endif()
    string(APPEND _debian "${PROJECT_NAME} (${_version}) unstable; urgency=medium\n\n")
    string(APPEND _xml "    <release version=\"${_version}\" date=\"${_date}\">\n"
                       "      <description>\n        <ul>\n")
  elseif(_line MATCHES "^##")
    message(FATAL_ERROR "CHANGELOG.md:${_line_number}: a release is '## VERSION (YYYY-MM-DD)', not '${_line}'")
  elseif(_version STREQUAL "" OR _line STREQUAL "")
    # The preamble before the first release, and the blank lines between items.
  elseif(_line MATCHES "^- (.+)$")
    set(_next_item "${CMAKE_MATCH_1}")
    _mvx_end_item()
    set(_item "${_next_item}")
    set(_has_items TRUE)
  elseif(_line MATCHES "^  ([^ ].*)$" AND NOT _item STREQUAL "")
    string(APPEND _item "\n${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "CHANGELOG.md:${_line_number}: neither an item ('- ') nor its continuation "
                        "(two spaces): '${_line}'")
  endif()
  string(REGEX REPLACE "<mvx-(semicolon|open|close)>" "." _shown "${_line}")
  string(LENGTH "${_shown}" _length)
  if(NOT _version STREQUAL "" AND _length GREATER 78)
    message(FATAL_ERROR "CHANGELOG.md:${_line_number}: longer than 78 columns, too long for Debian's changelog")
  endif()
endforeach()
_mvx_end_release()

if(NOT _newest_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${_newest_version}', but the project's version "
                      "is ${PROJECT_VERSION}: give the version its entry in CHANGELOG.md")
endif()

set(MVX_RELEASE_DATE ${_newest_date})
string(REGEX REPLACE "\n$" "" MVX_RELEASES_XML "${_xml}")
set(MVX_DEBIAN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
string(REGEX REPLACE "\n\n$" "\n" _debian "${_debian}")
# Rewritten only when it changes, so that an unrelated reconfiguration does not remake the package's copy.
file(WRITE ${MVX_DEBIAN_CHANGELOG}.new "${_debian}")
configure_file(${MVX_DEBIAN_CHANGELOG}.new ${MVX_DEBIAN_CHANGELOG} COPYONLY)
