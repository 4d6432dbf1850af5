#!/usr/bin/env bash
# The first picture of the game beside raylib's first-person example and the least an Ogre program
# does (bench's mvx_bare_ogre), started cold, in turn, each in a fresh Xvfb at 1280x720 with Mesa's
# shader cache off, and timed from exec to the return of its first buffer swap by
# bench/swap_clock.c. Prints each run and the medians, and the first program's against the others.
#   bench/first_frame.sh [build folder] [rounds] [game binary] [raylib's example]
#   bench/first_frame.sh [build folder] [rounds] NAME=PROGRAM NAME=PROGRAM...
# Defaults: build/bench, 8 rounds, build/release/morvinox, ../shared/peers/fps1280 (built as
# ../shared/peers/README.md says; a measuring instrument, not part of the project). Given as
# NAME=PROGRAM, the programs are those alone: the installed game beside the portable one, say.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/common.sh"
build=$(cd "${1:-$here/../build/bench}" && pwd)
rounds=${2:-8}
clock=$build/bench/libmvx_swap_clock.so
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export SDL_AUDIODRIVER=dummy vblank_mode=0 MESA_SHADER_CACHE_DISABLE=true
if [[ ${3:-} == *=* ]]; then
    names=() commands=()
    for pair in "${@:3}"; do
        names+=("${pair%%=*}")
        commands+=("$(realpath "${pair#*=}")")
    done
else
    names=(game raylib bare_ogre)
    commands=("$(realpath "${3:-$here/../build/release/morvinox}")" "$(realpath "${4:-$here/../../shared/peers/fps1280}")"
              "$build/bench/mvx_bare_ogre 100")
fi
count=${#names[@]}
for round in $(seq "$rounds"); do
    for i in $(seq 0 $((count - 1))); do
        n=$(((round + i) % count))
        start_display 1280x720
        read -ra command <<<"${commands[$n]}"
        (cd "$(dirname "${command[0]}")" && DISPLAY=$display LD_PRELOAD=$clock MVX_SWAP_FRAMES=1 \
            MVX_SWAP_NAME=${names[$n]} MVX_SWAP_LOG=$results/log MVX_LAUNCH_NS=$(date +%s%N) timeout 20 "${command[@]}" \
            >/dev/null 2>&1) || true
        stop_display
    done
done
python3 - "$results/log" "${names[@]}" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    fields = line.split()
    runs.setdefault(fields[0], []).append(float(dict(f.split("=") for f in fields[1:])["first_frame_ms"]))
for name in sys.argv[2:]:
    values = runs.get(name, [])
    print(f"{name:10} median {statistics.median(values):7.1f} ms  runs: " + " ".join(f"{v:.0f}" for v in values))
first, *others = sys.argv[2:]
print("   ".join(f"{first} / {other} {statistics.median(runs[first]) / statistics.median(runs[other]):.2f}"
                 for other in others))
PY
