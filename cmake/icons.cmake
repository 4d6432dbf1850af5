# One drawing, packaging/morvinox.svg, is the source of every icon: the bitmaps the package
# installs and the window's own icon are rendered from it at build time rather than committed,
# so they can never fall out of step with it. Tools run during the build are this machine's, in
# a cross-build too.
find_program(MVX_RSVG_CONVERT rsvg-convert NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(MVX_ICON_SIZES 16 32 48 64 128 256)
set(MVX_ICON_PNGS)
foreach(size IN LISTS MVX_ICON_SIZES)
  set(_icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/morvinox.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${MVX_RSVG_CONVERT} --width ${size} --height ${size} --output ${_icon}
      ${PROJECT_SOURCE_DIR}/packaging/morvinox.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/morvinox.svg
    VERBATIM)
  list(APPEND MVX_ICON_PNGS ${_icon})
endforeach()

# The window's icon, in every size above: taskbars take 16 to 64, window switchers up to 256.
set(MVX_WINDOW_ICON_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon.cpp)
add_custom_command(OUTPUT ${MVX_WINDOW_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/icon_pixels.py ${MVX_WINDOW_ICON_SOURCE} ${MVX_ICON_PNGS}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/icon_pixels.py ${MVX_ICON_PNGS}
  VERBATIM)
