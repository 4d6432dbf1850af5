# shellcheck shell=bash
# The shell pieces that the scripts, the tests and the benchmarks share; each sources this file.
#   install_missing PACKAGE...     installs the Debian packages that are missing (as root, or through sudo)
#   build_tools, build_libraries   the build's tools, and the libraries it builds against
#   build_packages, test_packages  what the game's build needs, and what the tests need besides
#   release_named NAME             sets `release` (bookworm, trixie, sid) and `release_name` (for
#                                  people) from a release's codename or number; fails on another
#   took WHAT                      says how long the script has run, for whoever keeps it short
#   start_display [SCREEN [LOG]]   an X server of its own (tests/xvfb; SCREEN as it takes it), its
#                                  messages in LOG if given; sets `display` (":N") and
#                                  `display_server` (which a caller may declare local);
#                                  `stop_display` ends it

mvx_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The libraries the game is built against, for the machine it runs on: in a cross-build, of the
# target's architecture (scripts/cross-check).
build_libraries=(libsdl2-dev libx11-dev libxext-dev)
# The build's tools and the typeface the game draws with, on the machine that builds it.
build_tools=(cmake g++ make pkg-config librsvg2-bin python3 fonts-dejavu-core)
# All the game's build needs, with the software renderer it is tried on.
build_packages=("${build_tools[@]}" libgl1-mesa-dri "${build_libraries[@]}")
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

release_named() {
    case $1 in
        bookworm | 12) release=bookworm release_name="Debian 12 (bookworm)" ;;
        trixie | 13) release=trixie release_name="Debian 13 (trixie)" ;;
        sid | unstable) release=sid release_name="Debian sid" ;;
        *) return 1 ;;
    esac
}

# This machine's release, by its codename.
this_release() { (. /etc/os-release && echo "${VERSION_CODENAME:-}"); }

took() { echo "${0##*/}: $1 at $((SECONDS / 60)) min $((SECONDS % 60)) s"; }

start_display() {
    local folder log
    folder=$(mktemp -d)
    log=${2:-$folder/log}
    "$mvx_tree/tests/xvfb" "${1:-1920x1200x24}" >"$folder/number" 2>"$log" &
    display_server=$!
    for _ in $(seq 400); do
        [ -s "$folder/number" ] && break
        kill -0 "$display_server" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$folder/number" ]; then
        echo "${0##*/}: Xvfb did not start:" >&2
        cat "$log" >&2
        rm -rf "$folder"
        return 1
    fi
    display=":$(cat "$folder/number")"
    rm -rf "$folder"
}

stop_display() {
    [ -n "${display_server:-}" ] || return 0
    kill "$display_server" 2>/dev/null || true
    wait "$display_server" 2>/dev/null || true
    display_server=""
}
