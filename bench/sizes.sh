#!/usr/bin/env bash
# The game's frames at every window size beside the most any program can show at that size: at
# each size, a fresh Xvfb of that size for each run, and in turn
#   floor       bench's mvx_clear_and_swap: a window that only clears and swaps, as fast as it can;
#   game        the still game (the game's own start-up, scene and frame loop, the enemies held
#               still) filling the screen, paced to the display as the game is, choosing the
#               3-D view's scale as the game does; its first MVX_SETTLE_FRAMES frames (120)
#               are left out, so its figures are of the scale it settled on;
#   full_size   the same held at full size, unpaced: what the view costs without scaling.
# Prints the medians for each size and program, and the game's frame rate against the target,
# min(the display's 60, the floor's rate).
#   bench/sizes.sh [build folder] [rounds] [frames] [sizes...]
# Defaults: build/bench, 3 rounds, 600 frames, 1280x720 1920x1080 2560x1440 3840x2160.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/common.sh"
build=$(cd "${1:-$here/../build/bench}" && pwd)
rounds=${2:-3}
frames=${3:-600}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x720 1920x1080 2560x1440 3840x2160)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export SDL_AUDIODRIVER=dummy vblank_mode=0

run_one() {  # size program round
    local size=$1 program=$2 round=$3 display display_server line
    start_display "$size"
    case $program in
        floor) line=$(cd "$build/bench" && DISPLAY=$display ./mvx_clear_and_swap "$frames" "${size%x*}" "${size#*x}" 2>/dev/null) ;;
        game) line=$(cd "$build/bench" && DISPLAY=$display MVX_WINDOW=$size MVX_PACED=1 \
            MVX_SETTLE_FRAMES=${MVX_SETTLE_FRAMES:-120} ./mvx_still_game "$frames" 2>/dev/null) ;;
        full_size) line=$(cd "$build/bench" && DISPLAY=$display MVX_WINDOW=$size MVX_VIEW_SCALE=1 \
            ./mvx_still_game "$frames" 2>/dev/null) ;;
    esac
    stop_display
    echo "size=$size program=$program round=$round ${line#* }" >>"$results/all"
}

for round in $(seq "$rounds"); do
    for size in "${sizes[@]}"; do
        echo "round $round of $rounds: $size" >&2
        for program in floor game full_size; do run_one "$size" "$program" "$round"; done
    done
done
echo "raw results:"
cat "$results/all"
echo
python3 - "$results/all" <<'PY'
import statistics, sys
rows = [dict(f.split("=", 1) for f in line.split() if "=" in f) for line in open(sys.argv[1])]
def median(size, program, key):
    values = [float(r[key]) for r in rows if r["size"] == size and r["program"] == program and key in r]
    return statistics.median(values) if values else float("nan")
sizes = list(dict.fromkeys(r["size"] for r in rows))
print(f"{'size':>10} {'floor fps':>10} {'game fps':>9} {'target':>7} {'game/target':>11} {'CPU ms/frame':>12} "
      f"{'p99/median':>10} {'view scale':>10} {'full size fps':>13} {'full size CPU':>13}")
for size in sizes:
    floor, fps = median(size, "floor", "fps"), median(size, "game", "fps")
    target = min(60.0, floor)
    print(f"{size:>10} {floor:10.1f} {fps:9.1f} {target:7.1f} {fps / target:11.2f} "
          f"{median(size, 'game', 'cpu_ms_per_frame'):12.2f} {median(size, 'game', 'p99_over_median'):10.2f} "
          f"{median(size, 'game', 'view_scale'):10.4f} {median(size, 'full_size', 'fps'):13.1f} "
          f"{median(size, 'full_size', 'cpu_ms_per_frame'):13.2f}")
PY
