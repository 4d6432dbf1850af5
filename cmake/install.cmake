# Installation layout and the Debian package. Included at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

set(_mvx_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS morvinox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The game falls back to <exe folder>/../share/morvinox/ when no Assets/ sits beside it.
install(FILES ${PROJECT_SOURCE_DIR}/Assets/shoot.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/morvinox/Assets)

install(FILES ${_mvx_packaging}/morvinox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_mvx_packaging}/io.github.morvinox.Morvinox.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# One drawing, packaging/morvinox.svg, is the source of every icon; the bitmaps are rendered
# from it at build time rather than committed, so they can never fall out of step with it.
install(FILES ${_mvx_packaging}/morvinox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(MVX_RSVG_CONVERT rsvg-convert)
if(MVX_RSVG_CONVERT)
  set(_mvx_icons)
  foreach(size IN ITEMS 16 32 48 64 128 256)
    set(_icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/morvinox.png)
    add_custom_command(OUTPUT ${_icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${MVX_RSVG_CONVERT} --width ${size} --height ${size} --output ${_icon} ${_mvx_packaging}/morvinox.svg
      DEPENDS ${_mvx_packaging}/morvinox.svg
      VERBATIM)
    list(APPEND _mvx_icons ${_icon})
    install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(morvinox_icons ALL DEPENDS ${_mvx_icons})
else()
  # Playing from the build tree needs no icons, so their absence only matters for packaging.
  message(WARNING "rsvg-convert (Debian: librsvg2-bin) not found: the bitmap icons will not be installed")
endif()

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
set(MVX_PACKAGE_MAINTAINER "Morvinox maintainers <maintainers@morvinox.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${MVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MVX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A RelWithDebInfo build would otherwise ship its debug sections, several times the game's size.
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps finds the libraries the binary links against. What the game opens only at run
# time is invisible to it: Ogre's OpenGL 3 render system and image codec plugins (in Ogre's
# runtime package), Mesa's OpenGL driver and the HUD's typeface.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libogre${OGRE_VERSION}, libgl1-mesa-dri, fonts-dejavu-core")
find_program(MVX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT MVX_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps (Debian: dpkg-dev) not found: a Debian package built here would lack "
                  "its SDL2 and C++ runtime dependencies")
endif()

include(CPack)
