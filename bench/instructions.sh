#!/usr/bin/env bash
# Instructions per frame of the still game and of the reference scene, counted by callgrind over
# every thread (the software renderer's too): each program runs twice, for a short and a long
# number of frames, and the difference in instructions is divided by the frames between, so
# start-up and shut-down cancel out. Mesa's shader cache is off for both programs: with it, the
# first run under callgrind compiles and the second does not, and the difference means nothing.
#   bench/instructions.sh [build folder] [short frames] [long frames]
# Defaults: build/bench, 20 and 60. Each frame takes about a second under callgrind.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/bench}
short=${2:-20}
long=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy vblank_mode=0 MESA_SHADER_CACHE_DISABLE=true

instructions() {  # program frames -> total instructions of the run
    local program=$1 frames=$2 server display
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    server=$!
    for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
    display=":$(cat "$work/display")"
    (cd "$build/bench" && DISPLAY=$display valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" \
        "$program" "$frames" >/dev/null 2>"$work/log") || { tail -5 "$work/log" >&2; exit 1; }
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    # One file per process; the last "Collected" line is the program's own.
    grep "Collected" "$work/log" | tail -1 | awk '{print $NF}'
}

for program in mvx_still_game mvx_reference_scene; do
    a=$(instructions "./$program" "$short")
    b=$(instructions "./$program" "$long")
    echo "$program instructions_per_frame=$(( (b - a) / (long - short) )) short=$a long=$b"
done
