# shellcheck shell=bash
# The shell pieces that the scripts, the tests and the benchmarks share; each sources this file.
#   install_missing PACKAGE...     installs the Debian packages that are missing (as root, or through sudo)
#   build_tools, build_libraries   the build's tools, and the libraries it builds against
#   build_packages, test_packages  what the game's build needs, and what the tests need besides
#   release_named NAME             sets `release` (bookworm, trixie, sid) and `release_name` (for
#                                  people) from a release's codename or number; fails on another
#   say_as                         what the script's lines begin with (its name, unless it sets
#                                  another: "cross-check arm64 for Debian 13 (trixie)")
#   say WHAT                       one line of the script's, on standard output
#   begin STEP                     says the step begun and when; sets `step`, which
#                                  say_failed_step (an EXIT trap) names where the script fails
#   fail WHAT                      says what went wrong, on standard error, and ends the script
#   fault WHAT                     says what is wrong and counts it in `faults`, for a check that
#                                  goes on to say every fault it finds
#   took WHAT                      says how long the script has run, for whoever keeps it short
#   architecture_named ARCH        sets `triplet`, `machine`, `emulator` and `file_machine` for a
#                                  Debian architecture (amd64, arm64, armhf); fails on another
#   debian_sources RELEASE [MIRROR]
#                                  the lines of a sources.list for a release (MIRROR, else
#                                  MVX_DEBIAN_MIRROR's, else Debian's own)
#   make_debian_root [--then FUNCTION] FOLDER RELEASE [MMDEBSTRAP OPTION...]
#                                  a minimal system of a release in FOLDER, made by mmdebstrap
#                                  and kept (see below); sets `root_made` where it made it now
#   exec_in_root ROOT FOLDER [MOUNT...] -- COMMAND...
#                                  COMMAND as a program of the system in ROOT, in place of the
#                                  calling shell, in a mount namespace of its own (see below)
#   make_target_root ARCH RELEASE FOLDER PACKAGE...
#                                  a release's packages for an architecture, unpacked into
#                                  FOLDER/root (see below)
#   start_display [SCREEN [LOG]]   an X server of its own (tests/xvfb; SCREEN as it takes it), its
#                                  messages in LOG if given; sets `display` (":N") and
#                                  `display_server` (which a caller may declare local);
#                                  `stop_display` ends it
#
# What this file sets is read by the scripts that source it, where shellcheck, reading this file
# alone, does not look.
# shellcheck disable=SC2034

mvx_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The libraries the game is built against, for the machine it runs on: in a cross-build, of the
# target's architecture (scripts/cross-check).
build_libraries=(libsdl2-dev libx11-dev libxext-dev libxrandr-dev)
# The build's tools and the typeface the game draws with, on the machine that builds it.
build_tools=(cmake g++ make pkg-config librsvg2-bin python3 fonts-dejavu-core)
# All the game's build needs, with the software renderer it is tried on.
build_packages=("${build_tools[@]}" libgl1-mesa-dri "${build_libraries[@]}")
# What scripts/test needs besides: the test libraries, X servers and the tools that look at the
# game's window, the packaging checks, and the house rules' formatter and linters (C++, shell,
# Python).
test_packages=(googletest libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick tesseract-ocr x11-utils
               dpkg-dev file desktop-file-utils appstream lintian man-db clang-format-19 clang-tidy-19
               shellcheck pyflakes3 glslang-tools openbox x11-xserver-utils x11-xkb-utils pulseaudio
               pulseaudio-utils)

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

# The architectures the game is built for, by Debian's names: the GNU triplet of their compilers
# and library folders; the machine as uname -m names it, which a portable build's name carries;
# qemu-user's emulator of it; and what `file` says of a program built for it.
architecture_named() {
    case $1 in
        amd64) triplet=x86_64-linux-gnu machine=x86_64 emulator=qemu-x86_64 file_machine="x86-64" ;;
        arm64) triplet=aarch64-linux-gnu machine=aarch64 emulator=qemu-aarch64 file_machine="ARM aarch64" ;;
        armhf) triplet=arm-linux-gnueabihf machine=armv7l emulator=qemu-arm file_machine="ARM, EABI5" ;;
        *) return 1 ;;
    esac
}

# This machine's release, by its codename.
this_release() { (. /etc/os-release && echo "${VERSION_CODENAME:-}"); }

say_as=${0##*/}
step=""
faults=0
say() { echo "$say_as: $*"; }
begin() {
    step=$1
    say "$step (at ${SECONDS} s)"
}
say_failed_step() {
    local status=$?
    [ "$status" -eq 0 ] || [ -z "$step" ] || echo "$say_as: FAILED at: $step" >&2
}
fail() {
    echo "$say_as: $*" >&2
    exit 1
}
fault() {
    echo "$say_as: $*" >&2
    faults=$((faults + 1))
}
took() { say "$1 at $((SECONDS / 60)) min $((SECONDS % 60)) s"; }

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
        echo "$say_as: Xvfb did not start:" >&2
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

# A release's main archive, with its updates and its security updates; sid, which is never
# released, has neither.
debian_sources() {
    local release=$1 mirror=${2:-${MVX_DEBIAN_MIRROR:-http://deb.debian.org/debian}}
    echo "deb $mirror $release main"
    if [ "$release" != sid ]; then
        echo "deb $mirror $release-updates main"
        echo "deb ${mirror%/debian}/debian-security $release-security main"
    fi
}

# A minimal system (mmdebstrap's minbase) of a Debian release from its archive, made as root in
# FOLDER with the options given (--include=PACKAGE,..., --aptopt=...) and finished by FUNCTION,
# where one is named, which is given the new root's folder before the root counts as made. It is
# kept while FOLDER/.made says it was made of the same release and options, and made anew
# otherwise.
make_debian_root() {
    local finish=""
    if [ "$1" = --then ]; then
        finish=$2
        shift 2
    fi
    local folder=$1 release=$2
    shift 2
    local made="$release $*" name sources
    root_made=false
    [ "$(cat "$folder/.made" 2>/dev/null)" = "$made" ] && return 0
    name=$(release_named "$release" && echo "$release_name") || name=$release
    say "making a minimal $name root in $folder"
    mapfile -t sources < <(debian_sources "$release")
    rm -rf "$folder" "$folder.new"
    mkdir -p "$(dirname "$folder")"
    mmdebstrap --quiet --variant=minbase "$@" "$release" "$folder.new" "${sources[@]}" || return 1
    [ -z "$finish" ] || "$finish" "$folder.new" || return 1
    echo "$made" >"$folder.new/.made"  # written last: a root without it is half made
    mv "$folder.new" "$folder"
    root_made=true
}

# Runs COMMAND as root in the system whose root folder is ROOT, in FOLDER (its path inside), in a
# mount namespace of its own, so that nothing stays mounted however it ends: the kernel's file
# systems, then the MOUNTs in their order, each --tmpfs PLACE MODE (a tmpfs of its own at PLACE),
# --bind FROM PLACE (this system's FROM at PLACE) or --rbind PLACE (this system's PLACE, with all
# that is mounted under it). COMMAND's environment is the caller's. It takes the calling shell's
# place, process and all, so that whoever started the caller can signal COMMAND; a caller that goes
# on after it runs it in a subshell.
exec_in_root() {
    local root=$1 folder=$2
    shift 2
    # The namespace's own shell expands these words, once it is in it.
    # shellcheck disable=SC2016
    exec unshare --mount --propagation private -- /bin/sh -euc '
        root=$1 folder=$2
        shift 2
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        while [ "$1" != -- ]; do
            case $1 in
                --tmpfs) mount -t tmpfs -o "mode=$3" tmpfs "$root$2"; shift 3 ;;
                --bind) mount --bind "$2" "$root$3"; shift 3 ;;
                --rbind) mount --rbind "$2" "$root$2"; shift 2 ;;
                *) echo "exec_in_root: no mount $1" >&2; exit 2 ;;
            esac
        done
        shift
        exec chroot "$root" /bin/sh -c "cd \"\$1\" && shift && exec \"\$@\"" sh "$folder" "$@"
    ' sh "$root" "$folder" "$@"
}

# The packages (and all they need, down to libc6) of a Debian release for an architecture, fetched by
# an apt of its own and unpacked into FOLDER/root, never installed: apt's state, cache, sources and
# architecture are its own, so nothing it does touches this system's apt or dpkg, and no foreign
# architecture is added to them. Kept between runs: the downloaded packages in FOLDER/apt, the root
# made again only when the packages change. Sets `target_root` and `target_apt` (apt-get with its
# options, to ask that archive more). FOLDER/root/.files says which package holds each file, a
# "package path" line each; FOLDER/root/DEBIAN holds all the packages' shlibs and symbols together,
# where dpkg-shlibdeps looks for a library that no installed package holds.
make_target_root() {
    local arch=$1 release=$2 folder=$3
    shift 3
    local apt_dir=$folder/apt deb
    target_root=$folder/root
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/cache"
    [ -f "$apt_dir/status" ] || : >"$apt_dir/status"
    debian_sources "$release" >"$apt_dir/sources.list"
    target_apt=(apt-get -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
                -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
                -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
                -o "Dir::Cache=$apt_dir/cache" -o "Dir::Cache::archives=$apt_dir/archives")
    "${target_apt[@]}" -qq update || return 1
    # The files the resolved closure needs, named as apt names them in its archive folder. Its
    # package status is empty, so it resolves the whole closure.
    "${target_apt[@]}" -s install --no-install-recommends "$@" |
        awk '/^Inst / {
            version = $3; sub(/^\(/, "", version); gsub(/:/, "%3a", version)
            # "[arm64])" (or "[all])") closes the version; what may follow it is about other packages.
            for (i = 4; i < NF && $i !~ /\]\)$/; i++) ;
            architecture = $i; gsub(/[^a-z0-9]/, "", architecture)
            print $2 "_" version "_" architecture ".deb" }' | sort >"$folder/packages.wanted"
    [ -s "$folder/packages.wanted" ] || { echo "apt resolved no $arch packages for: $*" >&2; return 1; }
    # apt checks what it downloads before it keeps it, so what is kept needs no second look.
    local all_kept=true
    while read -r deb; do [ -f "$apt_dir/archives/$deb" ] || all_kept=false; done <"$folder/packages.wanted"
    if ! $all_kept; then
        "${target_apt[@]}" -qq -y -d install --no-install-recommends "$@" >/dev/null || return 1
        while read -r deb; do
            [ -f "$apt_dir/archives/$deb" ] || { echo "apt did not download $deb" >&2; return 1; }
        done <"$folder/packages.wanted"
        # What a newer version replaced is of no more use.
        "${target_apt[@]}" -qq autoclean
    fi
    cmp -s "$folder/packages.wanted" "$target_root/.packages" 2>/dev/null && [ -f "$target_root/.files" ] && return 0
    local new=$target_root.new control=$folder/control
    rm -rf "$new" "$control"
    mkdir -p "$new/DEBIAN" "$control"
    while read -r deb; do
        dpkg-deb -x "$apt_dir/archives/$deb" "$new" && dpkg-deb -e "$apt_dir/archives/$deb" "$control/$deb" || return 1
        dpkg-deb -c "$apt_dir/archives/$deb" | awk -v package="${deb%%_*}" '{ sub(/^\./, "", $6); print package, $6 }' >>"$new/.files"
    done <"$folder/packages.wanted"
    cat "$control"/*/shlibs >"$new/DEBIAN/shlibs" 2>/dev/null
    cat "$control"/*/symbols >"$new/DEBIAN/symbols" 2>/dev/null
    rm -rf "$control"
    # Debian 13's packages hold their files under /usr alone, and a system of it has /lib, /bin and
    # /sbin as links into /usr (the program loader is looked for in /lib).
    local folder_name
    for folder_name in bin sbin lib; do
        [ -e "$new/$folder_name" ] || ln -s "usr/$folder_name" "$new/$folder_name"
    done
    # A link to an absolute path would lead a cross linker, or qemu, into this machine's own /usr/lib.
    find "$new" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$new$(readlink "$link")")" "$link"
    done
    cp "$folder/packages.wanted" "$new/.packages"
    rm -rf "$target_root"
    mv "$new" "$target_root"
}
