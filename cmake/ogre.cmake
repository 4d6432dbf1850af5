# Finds Ogre with the components asked for: the maintained Ogre 14 where it is installed (Debian
# sid, Fedora, Arch), else 1.12 (Debian 12 and 13). Their CMake packages each accept only their own
# major version, so the two are asked for in turn. Where they differ in code, src/engine/ogre_versions.h
# absorbs it.
macro(mvx_find_ogre)
  find_package(OGRE 14 QUIET COMPONENTS ${ARGN} CONFIG)
  if(NOT OGRE_FOUND)
    find_package(OGRE 1.12 REQUIRED COMPONENTS ${ARGN} CONFIG)
  endif()
endmacro()
