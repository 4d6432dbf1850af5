#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks that what it installs is complete and
# that the installed game finds its own files. Needs an X display (tests/with_display.sh gives
# one), dpkg-dev, file, desktop-file-utils, appstream, lintian, man-db, xdotool, ImageMagick and python3.
# Usage: check_package.sh BUILD_FOLDER CPACK OGRE_PLUGIN_FOLDER (the folder the built game loads
# Ogre's render systems from)
set -u
usage="usage: check_package.sh BUILD_FOLDER CPACK OGRE_PLUGIN_FOLDER"
build=$(realpath "${1:?$usage}")
cpack=${2:?$usage}
plugin_folder=${3:?$usage}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/../../scripts/common.sh"
# Every fault found is said, and the check goes on to the next (fault); one that leaves nothing
# more to check ends it (fail).
say_as=FAIL

[ -n "${DISPLAY:-}" ] || fail "no X display to run the installed game on; run under tests/with_display.sh"
for tool in dpkg-deb dpkg-parsechangelog desktop-file-validate appstreamcli lintian man xdotool file; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

(cd "$build" && "$cpack" -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack could not build the package"; }
debs=("$scratch"/out/morvinox_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single morvinox_*.deb: ${debs[*]}"
fi
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/files"
desktop=/usr/share/applications/morvinox.desktop
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$scratch/files" | head -1)
[ -n "$metainfo" ] || fault "no AppStream metainfo under /usr/share/metainfo"
manual=/usr/share/man/man6/morvinox.6.gz
changelog=/usr/share/doc/morvinox/changelog.gz
for path in /usr/games/morvinox /usr/share/morvinox/Assets/shoot.wav "$desktop" \
    /usr/share/icons/hicolor/scalable/apps/morvinox.svg "$manual" "$changelog" /usr/share/doc/morvinox/copyright; do
    grep -qxF "$path" "$scratch/files" || fault "the package lacks $path"
done

dpkg -x "$deb" "$scratch/root" || fail "dpkg -x could not unpack the package"
root=$scratch/root

# What a distribution's archive checks first. Lintian's own exit status counts only the tags
# its profile makes fatal; every error and warning is a fault here. But one: lintian passes on
# what AppStream's validator says of the metainfo as a whole, and the metainfo is judged below,
# finding by finding, with the one each validator is expected to make.
lintian "$deb" >"$scratch/lintian.log" 2>&1
status=$?
if grep -E '^[EW]: ' "$scratch/lintian.log" | grep -v '^W: morvinox: appstream-metadata-validation-failed '; then
    fault "lintian finds errors or warnings in the package (above)"
elif [ "$status" -ne 0 ]; then
    cat "$scratch/lintian.log"
    fault "lintian could not check the package: exit status $status"
fi

# A bitmap that is not the size its folder names is scaled by every desktop that shows it.
for size in 16 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/morvinox.png
    if ! grep -qxF "$icon" "$scratch/files"; then
        fault "the package lacks $icon"
    elif ! file "$root$icon" | grep -q "PNG image data, $size x $size,"; then
        fault "$icon is not a ${size}x${size} PNG: $(file -b "$root$icon")"
    fi
done

# The package's dependencies, as bare names, one a line; alternatives count too.
dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep . >"$scratch/depends"
for pattern in 'libsdl2-2\.0-0' 'libgl1-mesa-dri' 'fonts-dejavu-core'; do
    grep -qx "$pattern" "$scratch/depends" || fault "Depends names no $pattern: $(dpkg-deb -f "$deb" Depends)"
done
# The render systems the game loads at run time, from the folder it was built to load them from, lie
# in a package of that Ogre's, under a name of its and this release's (libogre1.12.10,
# libogre1.12.10t64, libogremain14.5): dpkg says which. Another Ogre installed beside it is not the
# game's.
for plugin in RenderSystem_GL3Plus RenderSystem_GLES2 RenderSystem_GL; do
    holders=$(dpkg -S "$plugin_folder/$plugin.so.*" 2>/dev/null | sed 's/: .*//; s/:.*//' | sort -u)
    [ -n "$holders" ] || { fault "no installed package holds Ogre's $plugin in $plugin_folder"; continue; }
    for holder in $holders; do
        grep -qxF "$holder" "$scratch/depends" ||
            fault "Depends names no $holder, which holds Ogre's $plugin: $(dpkg-deb -f "$deb" Depends)"
    done
done

# Those names are this release's own: apt would install the package here, from this release's archive.
apt-get -s -q install --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 \
    || { cat "$scratch/apt.log"; fault "apt cannot install the package on this system (above)"; }

if [ -f "$root$desktop" ]; then
    desktop-file-validate "$root$desktop" || fault "$desktop does not validate"
    # What the entry points at must be in the package, or the menu item is dead or blank.
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root$desktop")
    icon_name=$(sed -n 's/^Icon=//p' "$root$desktop")
    grep -qxF "/usr/games/$exec_name" "$scratch/files" || fault "$desktop runs '$exec_name', not in /usr/games"
    grep -q "^/usr/share/icons/hicolor/.*/apps/$icon_name\.\(png\|svg\)$" "$scratch/files" \
        || fault "$desktop names icon '$icon_name', which the package does not hold"
fi
if [ -n "$metainfo" ]; then
    # Pedantic, and no error, warning or info line but those expected below: software centres show
    # what these flag. Its pedantic lines (P:) are style hints that would not keep it from any
    # archive (the upper-case letter in the component's id among them, which stays: software
    # centres know the installed game by that id).
    appstreamcli validate --pedantic --no-net "$root$metainfo" >"$scratch/appstream.log" 2>&1
    status=$?
    # Expected, each for its reason:
    # - url-homepage-missing (AppStream 1.0 on): the project has no website, and a homepage that
    #   named one would send players to a page that is not the project's;
    # - unknown-tag developer (AppStream before 1.0): <developer> is 1.0's element, which older
    #   validators do not know yet, in place of the <developer_name> that 1.0 deprecates.
    expected='^W: [^ ]*: url-homepage-missing$'
    appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
    dpkg --compare-versions "$appstream_version" lt 1.0 && expected+='|^I: [^ ]*: unknown-tag developer$'
    if grep -E '^[EWI]: ' "$scratch/appstream.log" | grep -vqE "$expected" ||
        { [ "$status" -ne 0 ] && ! grep -qE "$expected" "$scratch/appstream.log"; }; then
        cat "$scratch/appstream.log"
        fault "$metainfo does not validate cleanly under AppStream $appstream_version (exit status $status)"
    fi
    grep -q "<launchable type=\"desktop-id\">${desktop##*/}</launchable>" "$root$metainfo" \
        || fault "$metainfo does not launch ${desktop##*/}"
fi

# The manual page: found by man under its name, and rendered without one complaint from groff.
if [ -f "$root$manual" ]; then
    found=$(man -M "$root/usr/share/man" -w morvinox 2>&1)
    [ "$found" = "$root$manual" ] || fault "man does not find the package's page as 'morvinox': $found"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root$manual" 2>"$scratch/man.err" >"$scratch/man.txt"
    [ ! -s "$scratch/man.err" ] || fault "$manual renders with warnings: $(cat "$scratch/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION CONTROLS ENVIRONMENT FILES "EXIT STATUS"; do
        grep -qx "$section" "$scratch/man.txt" || fault "$manual has no $section section"
    done
fi

# One version, the project's, in everything that names one; and the releases the package's
# changelog lists are the ones the software centres are told of.
version=$(dpkg-deb -f "$deb" Version)
if [ -f "$root$changelog" ]; then
    zcat "$root$changelog" >"$scratch/changelog"
    dpkg-parsechangelog -l "$scratch/changelog" -S Version >"$scratch/changelog.version" 2>"$scratch/changelog.err" \
        || fault "dpkg cannot read $changelog: $(cat "$scratch/changelog.err")"
    dpkg-parsechangelog -l "$scratch/changelog" --format rfc822 --all | sed -n 's/^Version: //p' >"$scratch/changelog.all"
    [ "$(cat "$scratch/changelog.version")" = "$version" ] \
        || fault "$changelog's newest entry is $(cat "$scratch/changelog.version"), the package is $version"
    if [ -n "$metainfo" ]; then
        sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root$metainfo" >"$scratch/metainfo.all"
        cmp -s "$scratch/changelog.all" "$scratch/metainfo.all" \
            || fault "$metainfo lists releases $(paste -sd ' ' "$scratch/metainfo.all"), the changelog $(paste -sd ' ' "$scratch/changelog.all")"
    fi
fi
if [ -f "$scratch/man.txt" ]; then
    tail -1 "$scratch/man.txt" | grep -qw "Morvinox $version" \
        || fault "$manual does not say it is of version $version: $(tail -1 "$scratch/man.txt")"
fi

game=$root/usr/games/morvinox
[ -x "$game" ] || fail "no executable $game to run"
mkdir -p "$scratch/elsewhere"

# Without a display the installed binary must get as far as asking for one: its libraries load.
(cd "$scratch/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$game") 2>"$scratch/err"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "no display" "$scratch/err"; then
    fault "without a display the installed game exited $status with: $(cat "$scratch/err")"
fi

# Runs the game at $1 from another folder until its first frame shows, then presses Escape, as the
# end-to-end tests do. Leaves the exit status in $status and standard error in $scratch/err.
play_and_quit() {
    python3 "$(dirname "$0")/../e2e/harness.py" play-and-quit --in "$scratch/elsewhere" "$1" 2>"$scratch/err"
    status=$?
}

# The sound is loaded only once a window is open, so only a real start shows whether the
# installed binary finds the installed asset.
play_and_quit "$game"
[ "$status" -eq 0 ] || fault "the installed game exited $status after Escape: $(cat "$scratch/err")"
! grep -i "shoot\.wav" "$scratch/err" || fault "the installed game did not load its sound"

# The same start without the installed asset must complain, or the check above proves nothing.
rm -r "$root/usr/share/morvinox"
play_and_quit "$game"
grep -q "cannot read .*shoot\.wav" "$scratch/err" \
    || fault "the game said nothing of its missing sound, so its lookup went unchecked: $(cat "$scratch/err")"

[ "$faults" -eq 0 ] || { echo "$faults package check(s) failed"; exit 1; }
echo "package $(basename "$deb") is complete and its game finds its files"
