#!/usr/bin/env bash
# Instructions per frame of the still game, the lean scene and the reference scene, counted by
# callgrind over every thread (the software renderer's too): each program runs twice, for a short
# and a long number of frames, and the difference in instructions is divided by the frames
# between, so start-up and shut-down cancel out. Mesa's shader cache is off for all: with it, the
# first run under callgrind compiles and the second does not, and the difference means nothing.
#   bench/instructions.sh [build folder] [short frames] [long frames] [program...]
# Defaults: build/bench, 20 and 60, all three programs (named as in the build folder's bench/,
# e.g. mvx_lean_scene). Each frame takes about a second under callgrind. mvx_still_game:ROW
# (gl3, gles3, gl2, gles2) is the still game on that renderer row, with Mesa offering what a
# machine of that row offers (bench/rows.sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/bench}
short=${2:-20}
long=${3:-60}
shift $(($# < 3 ? $# : 3))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(mvx_still_game mvx_lean_scene mvx_reference_scene)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy vblank_mode=0 MESA_SHADER_CACHE_DISABLE=true
# Under callgrind a frame takes seconds, and the game would draw its view smaller to keep up; at
# 1280x720 on a real run of this machine it draws it at full size, and so it is counted.
export MVX_VIEW_SCALE=${MVX_VIEW_SCALE:-1}
source "$here/rows.sh"
source "$here/../scripts/common.sh"

# The lean scene has a folder of its own, for its plugins.cfg; each program runs in its folder.
folder_of() { if [ "$1" = mvx_lean_scene ]; then echo "$build/bench/lean_scene"; else echo "$build/bench"; fi; }

instructions() {  # program[:row] frames -> total instructions of the run
    local program=${1%%:*} frames=$2 display_server display environment=()
    [ "$program" = "$1" ] || read -ra environment <<<"$(row_environment "${1#*:}")"
    start_display 1280x720
    local status=0
    (cd "$(folder_of "$program")" && export "${environment[@]}" DISPLAY=$display && valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" \
        "./$program" "$frames" >/dev/null 2>"$work/log") || status=$?
    stop_display
    [ $status -eq 0 ] || { tail -5 "$work/log" >&2; exit 1; }
    # One file per process. The program's own count is the largest: libdbus, through SDL, may
    # fork a short-lived child to look for dbus-launch, whose line can come last.
    grep "Collected" "$work/log" | awk '{gsub(",", "", $NF); print $NF}' | sort -n | tail -1
}

for program in "${programs[@]}"; do
    a=$(instructions "$program" "$short")
    b=$(instructions "$program" "$long")
    echo "$program instructions_per_frame=$(( (b - a) / (long - short) )) short=$a long=$b"
done
