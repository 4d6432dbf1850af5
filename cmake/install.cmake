# Installation layout and the Debian package. Included at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

set(_mvx_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_mvx_made ${CMAKE_CURRENT_BINARY_DIR}/packaging)

set(MVX_PACKAGE_MAINTAINER "Morvinox maintainers <maintainers@morvinox.invalid>"
  CACHE STRING "Maintainer field of the Debian package, and the signature of its changelog")
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)

# Debian keeps games in games/, beside bin/, so under /usr/games, or /usr/local/games for a
# plain `cmake --install`. The game falls back to <exe folder>/../share/morvinox/ when no
# Assets/ sits beside it, so the two folders must stay siblings under the prefix.
set(MVX_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix for the game's executable")
if(MVX_INSTALL_GAMESDIR MATCHES "/")
  message(FATAL_ERROR "MVX_INSTALL_GAMESDIR must be one folder directly under the prefix, beside share/, "
                      "or the game cannot find its sound: '${MVX_INSTALL_GAMESDIR}'")
endif()
if(NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "the game looks for its sound in share/morvinox/ under the prefix; CMAKE_INSTALL_DATADIR "
                      "is '${CMAKE_INSTALL_DATADIR}'")
endif()
install(TARGETS morvinox RUNTIME DESTINATION ${MVX_INSTALL_GAMESDIR})
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packaging does: they are of no use to anyone running the game.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MVX_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:morvinox>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/Assets/shoot.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/morvinox/Assets)

install(FILES ${_mvx_packaging}/morvinox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_mvx_packaging}/io.github.morvinox.Morvinox.metainfo.xml.in
  ${_mvx_made}/io.github.morvinox.Morvinox.metainfo.xml @ONLY)
install(FILES ${_mvx_made}/io.github.morvinox.Morvinox.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_mvx_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog are installed gzipped, as Debian has them: at the highest
# compression, and with no name or time stamp inside (-n), so the same sources give the same bytes.
# Tools run during the build are this machine's, in a cross-build too.
find_program(MVX_GZIP gzip REQUIRED NO_CMAKE_FIND_ROOT_PATH)
configure_file(${_mvx_packaging}/morvinox.6.in ${_mvx_made}/morvinox.6 @ONLY)
set(_mvx_gzipped)
foreach(plain IN ITEMS ${_mvx_made}/morvinox.6 ${MVX_DEBIAN_CHANGELOG})
  get_filename_component(_name ${plain} NAME)
  set(_gz ${_mvx_made}/gz/${_name}.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_mvx_made}/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${plain} ${_mvx_made}/gz/${_name}
    COMMAND ${MVX_GZIP} -9nf ${_mvx_made}/gz/${_name}
    DEPENDS ${plain}
    VERBATIM)
  list(APPEND _mvx_gzipped ${_gz})
endforeach()
add_custom_target(morvinox_docs ALL DEPENDS ${_mvx_gzipped})
install(FILES ${_mvx_made}/gz/morvinox.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_mvx_made}/gz/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icons, rendered by cmake/icons.cmake: the drawing itself and each bitmap size.
install(FILES ${_mvx_packaging}/morvinox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size _icon IN ZIP_LISTS MVX_ICON_SIZES MVX_ICON_PNGS)
  install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvinox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person survival shooter against marching red boxes")
# Debian wants the long description in lines of under 80 columns; CPack keeps our breaks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "MVX - Morvinox is a small first-person shooter. Red box enemies keep"
  "walking at you across a tiled field; aim with the mouse and shoot them down"
  "with the left button before they reach you. When your health runs out,"
  "press R to play again.")
set(CPACK_PACKAGE_CONTACT ${MVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A RelWithDebInfo build would otherwise ship its debug sections, several times the game's size.
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps finds the libraries the binary links against, under the names the release it runs
# on gives them (Debian 13 renamed many for its 64-bit time: libogre1.12.10t64), and so Ogre's
# render systems too, which lie in the package of OgreMain. What the game opens only at run time
# is invisible to it: Mesa's OpenGL driver and the HUD's typeface.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-dejavu-core")
find_program(MVX_DPKG_SHLIBDEPS dpkg-shlibdeps NO_CMAKE_FIND_ROOT_PATH)
if(NOT MVX_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps (Debian: dpkg-dev) not found: a Debian package built here would lack "
                  "its SDL2 and C++ runtime dependencies")
endif()

# A cross-built package is of the target's architecture, not the build machine's, and
# dpkg-shlibdeps finds the target's libraries in its multiarch folders: under the target's root
# where the toolchain names one, or on this machine where they are installed beside its own. A
# root unpacked from Debian's packages holds their shlibs and symbols files in DEBIAN/ at its
# top, as scripts/cross-check makes it, where dpkg-shlibdeps looks for them beside a library that
# no installed package holds.
if(CMAKE_CROSSCOMPILING)
  find_program(MVX_DPKG_ARCHITECTURE dpkg-architecture NO_CMAKE_FIND_ROOT_PATH)
  if(MVX_DPKG_ARCHITECTURE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
      OUTPUT_VARIABLE _mvx_target_type OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${MVX_DPKG_ARCHITECTURE} -t ${_mvx_target_type} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${MVX_DPKG_ARCHITECTURE} -t ${_mvx_target_type} -qDEB_HOST_MULTIARCH
      OUTPUT_VARIABLE _mvx_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
    foreach(_root IN LISTS CMAKE_SYSROOT CMAKE_FIND_ROOT_PATH)
      if(_root)
        list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_root}/lib/${_mvx_multiarch} ${_root}/usr/lib/${_mvx_multiarch})
      endif()
    endforeach()
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /lib/${_mvx_multiarch} /usr/lib/${_mvx_multiarch})
  else()
    message(WARNING "dpkg-architecture (Debian: dpkg-dev) not found: a Debian package built here would be "
                    "labelled with this machine's architecture, not the target's")
  endif()
endif()

include(CPack)
