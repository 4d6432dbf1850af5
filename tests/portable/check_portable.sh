#!/usr/bin/env bash
# Plays the portable build where nothing of the game's is installed: a fresh minimal Debian 13 with
# only what a player's system is taken to have (the C and C++ runtimes, Mesa's GL, Wayland's and
# X11's client libraries, xkbcommon, zlib, FreeType, ALSA's and PulseAudio's clients), and no Ogre,
# no SDL:
#
#   tests/portable/check_portable.sh TARBALL [amd64|arm64]
#
# The tarball is unpacked into a folder whose path has a space in it, and tests/e2e/player_view.py
# plays its short round there on an X display of its own: the window and its whole first picture,
# the counters, a turn, a kill that is heard (SDL's disk audio driver), Escape, nothing written in
# the home or the working folder; and the unpacked folder is as it was. An amd64 tarball runs in a
# root that mmdebstrap makes (minbase), kept in build/roots/bare-trixie; an arm64 one under qemu in
# a root of Debian 13's arm64 packages unpacked as scripts/cross-check unpacks its target's, kept in
# build/portable/bare-arm64.
set -euo pipefail
cd "$(dirname "$0")/../.."
usage() {
    echo "usage: tests/portable/check_portable.sh TARBALL [amd64|arm64]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
[ -f "$1" ] || usage
tarball=$(realpath "$1")
arch=${2:-amd64}
case $arch in amd64 | arm64) ;; *) usage ;; esac
# It mounts file systems and changes root, as root does.
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=MVX_DEBIAN_MIRROR "$0" "$tarball" "$arch"
fi
source scripts/common.sh
# The round holds the game still while it reads what the game showed (SIGSTOP, SIGCONT): Debian 12's
# qemu-user (7.2) does not take that well, and the emulated game stops drawing after a few holds;
# Debian 13's plays on. On a machine of another release, the arm64 round is played in a Debian 13
# root (scripts/on-release), which sees this tree's build/on-trixie/ as its build/.
if [ "$arch" = arm64 ] && [ "$(this_release)" != trixie ]; then
    mkdir -p build/on-trixie/portable
    cp "$tarball" build/on-trixie/portable/
    exec scripts/on-release trixie tests/portable/check_portable.sh "build/portable/$(basename "$tarball")" arm64
fi
say_as="check_portable $arch"

# What the player's system is taken to have, by Debian 13's names.
base=(libc6 libstdc++6 libgcc-s1 libgl1 libglx-mesa0 libgl1-mesa-dri libegl1 libegl-mesa0 libgles2 libopengl0
      libdrm2 libgbm1 libwayland-client0 libwayland-egl1 libwayland-cursor0 libx11-6 libx11-xcb1 libxcb1 libxext6
      libxrandr2 libxi6 libxcursor1 libxfixes3 libxrender1 libxinerama1 libxss1 libxkbcommon0 zlib1g libfreetype6
      libasound2t64 libpulse0)
install_missing python3 xvfb xdotool imagemagick tesseract-ocr
if [ "$arch" = amd64 ]; then
    install_missing mmdebstrap util-linux
    root=$PWD/build/roots/bare-trixie
    make_debian_root "$root" trixie --include="$(IFS=,; echo "${base[*]}")" || fail "the bare Debian 13 root could not be made"
    through="$PWD/tests/portable/in_root.sh $root"
else
    install_missing qemu-user dpkg-dev
    make_target_root arm64 trixie "$PWD/build/portable/bare-arm64" "${base[@]}" || fail "the bare arm64 root could not be made"
    root=$target_root
    architecture_named arm64
    through="$emulator -L $root"
fi

folder="$root/opt/a player's games"
rm -rf "$root/opt"
mkdir -p "$folder"
tar -xzf "$tarball" -C "$folder"
game=$(echo "$folder"/morvinox-*/morvinox)
[ -x "$game" ] || fail "the tarball holds no morvinox-VERSION/morvinox"
# Nothing of the game's in the root: what the game carries is the game's alone.
for library in "$(dirname "$game")"/lib/*.so*; do
    [ -z "$(find "$root/usr/lib" "$root/lib" -name "$(basename "$library")" 2>/dev/null | head -1)" ] ||
        fail "the bare root has $(basename "$library") of its own"
done
before=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort)

python3 tests/e2e/player_view.py --machine this --through "$through" "$game"

[ "$(cd "$folder" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] || fail "the game wrote into its own folder"
say "$(basename "$tarball") plays on a bare Debian 13"
