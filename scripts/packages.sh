# Shared by scripts/play, scripts/test and scripts/cross-check: installs the Debian packages that
# are missing. Runs apt-get as root, or through sudo for a normal user.

build_packages=(cmake g++ make pkg-config libsdl2-dev libsdl2-mixer-dev libx11-dev libxext-dev librsvg2-bin
                python3 fonts-dejavu-core libgl1-mesa-dri)
# What scripts/test needs besides: the test libraries, X servers and the tools that look at the
# game's window, the packaging checks, and the house rules' formatter and linter.
test_packages=(googletest libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick tesseract-ocr x11-utils
               dpkg-dev file desktop-file-utils appstream lintian man-db clang-format-19 clang-tidy-19
               glslang-tools openbox x11-xserver-utils)

# Whether an Ogre to build against is installed: any release's development package (libogre-14-dev,
# libogre-1.12-dev...) or an Ogre built from source under /usr/local. The two packages conflict, so
# one that is there stays; where there is none, Ogre 1.12's is installed, which every release since
# Debian 12 has.
ogre_installed() {
    dpkg-query -W -f='${Status}\n' 'libogre-*-dev' 2>/dev/null | grep -q "install ok installed" && return 0
    compgen -G '/usr/local/lib*/OGRE/cmake/OGREConfig.cmake' >/dev/null ||
        compgen -G '/usr/local/lib/*/OGRE/cmake/OGREConfig.cmake' >/dev/null
}
ogre_installed || build_packages+=(libogre-1.12-dev)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
