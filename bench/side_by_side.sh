#!/usr/bin/env bash
# Runs the still game against the lean scene (the floor plain Ogre sets for such a picture) and
# the reference scene (the same picture with Ogre's defaults), each run on a fresh Xvfb at
# 1280x720 with vsync off, and prints the median of every figure for each program and the still
# game's ratios to the other two: the ratio of the medians, and the median of each round's own
# ratio ("paired").
# Each round runs every program twice:
#   cold  Mesa's shader cache off for all, the full frame count: frames per second, CPU time per
#         frame, frame-time spread, peak RSS, and the first frame as a first start draws it;
#   warm  Mesa's shader cache on, in its default folder (as root that is
#         /root/.cache/mesa_shader_cache whatever HOME says), warmed for each program by one
#         untimed run at the start; a short run, for its first frame only.
# Within a round the programs take turns, and each round starts with the next one, so a drift of
# the machine's speed falls on all alike; the programs of one round run back to back, so the
# paired ratio cancels a drift between rounds.
#   bench/side_by_side.sh [build folder] [rounds] [frames]
# Defaults: build/bench, 5 rounds, 2000 frames a cold run. From the environment:
#   MVX_GAME_BINARY=path  time the real game too, from outside at its buffer swaps (through
#                         bench's libmvx_swap_clock.so). Its first frame and CPU time per frame
#                         compare; its frames per second do not once it paces itself to the
#                         display: mvx_still_game is the unpaced one.
#   MVX_STILL_GAME=0      leave the still game out (with MVX_GAME_BINARY: the real game instead).
#   MVX_CLOCK=swap        time the bench programs at their swaps too, as the real game is.
#   MVX_WARM_FRAMES=n     frames of a warm run (100).
#   MVX_GAME_BEFORE=path  with MVX_GAME_BINARY: another build of the game timed the same way, as
#                         "game_before", for a change measured before and after in one run.
#   MVX_RAYLIB=path       time raylib's first-person example too (../shared/peers/paced1280, paced by
#                         its own SetTargetFPS(60), as the game paces itself), at its swaps, as
#                         "raylib"; the real game's ratios to it are printed.
#   MVX_ROWS="gles3 gl2 gles2"  the still game again on each of these renderer rows, with Mesa
#                         offering only what a machine of that row offers (bench/rows.sh), as
#                         still_game_<row>, beside today's row.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
rounds=${2:-5}
frames=${3:-2000}
warm_frames=${MVX_WARM_FRAMES:-100}
swap_clock=$build/bench/libmvx_swap_clock.so
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export SDL_AUDIODRIVER=dummy

# name, folder to run in, program, clock ("self": the program's own report, "swap": swap_clock),
# and the environment it runs in (NAME=value words).
programs=()
add_program() { programs+=("$1|$2|$3|$4|${5:-}"); }
source "$here/rows.sh"
source "$here/../scripts/common.sh"
bench_clock=self
[ "${MVX_CLOCK:-}" = swap ] && bench_clock=swap
[ "${MVX_STILL_GAME:-1}" = 0 ] || add_program still_game "$build/bench" ./mvx_still_game $bench_clock
for row in ${MVX_ROWS:-}; do
    add_program "still_game_$row" "$build/bench" ./mvx_still_game $bench_clock "$(row_environment "$row")"
done
if [ -n "${MVX_GAME_BINARY:-}" ]; then
    game=$(realpath "$MVX_GAME_BINARY")
    add_program game "$(dirname "$game")" "$game" swap
fi
if [ -n "${MVX_GAME_BEFORE:-}" ]; then
    before=$(realpath "$MVX_GAME_BEFORE")
    add_program game_before "$(dirname "$before")" "$before" swap
fi
if [ -n "${MVX_RAYLIB:-}" ]; then
    raylib=$(realpath "$MVX_RAYLIB")
    add_program raylib "$(dirname "$raylib")" "$raylib" swap
fi
add_program lean_scene "$build/bench/lean_scene" ./mvx_lean_scene $bench_clock
add_program reference "$build/bench" ./mvx_reference_scene $bench_clock
for p in "${programs[@]}"; do
    IFS='|' read -r _ folder program clock _ <<<"$p"
    [ -x "$folder/$program" ] || [ -x "$program" ] || { echo "no program $folder/$program" >&2; exit 1; }
    [ "$clock" = self ] || [ -f "$swap_clock" ] || { echo "no $swap_clock: build with -DMVX_BENCH=ON" >&2; exit 1; }
done

run_one() {  # "name|folder|program|clock" cold|warm|warm-up frames round
    local name folder program clock environment mode=$2 count=$3 round=$4 run display display_server line
    IFS='|' read -r name folder program clock environment <<<"$1"
    run=$(mktemp -d "$results/run.XXXXXX")
    start_display 1280x720 "$run/xvfb.log"
    local args=()
    # The swap clock ends the process itself, so a bench program is given frames to spare.
    if [ "$clock" = swap ]; then
        case $name in game | game_before | raylib) ;; *) args=($((count + 10))) ;; esac
    else
        args=("$count")
    fi
    # The launch moment is taken just before exec, so loading and linking count as start-up.
    (
        cd "$folder"
        export DISPLAY=$display vblank_mode=0
        local words
        read -ra words <<<"$environment"
        [ ${#words[@]} -eq 0 ] || export "${words[@]}"
        if [ "$mode" = cold ]; then export MESA_SHADER_CACHE_DISABLE=true; else unset MESA_SHADER_CACHE_DISABLE; fi
        if [ "$clock" = swap ]; then
            export LD_PRELOAD=$swap_clock MVX_SWAP_FRAMES=$count MVX_SWAP_NAME=$name MVX_SWAP_LOG=$run/swap
        fi
        MVX_LAUNCH_NS=$(date +%s%N) exec /usr/bin/time -f "time_peak_rss_kb=%M" "$program" "${args[@]}"
    ) >"$run/out" 2>"$run/err" || { echo "$name ($mode) failed:" >&2; tail -5 "$run/err" >&2; }
    stop_display
    if [ "$clock" = swap ]; then line=$(cat "$run/swap" 2>/dev/null || true); else line=$(grep "^$name " "$run/out" || true); fi
    if [ "$mode" != warm-up ] && [ -n "$line" ]; then
        echo "round=$round $line $(grep -o "time_peak_rss_kb=[0-9]*" "$run/err")" >>"$results/$name.$mode"
    fi
    rm -rf "$run"
}

echo "warming Mesa's shader cache" >&2
for p in "${programs[@]}"; do run_one "$p" warm-up "$warm_frames" 0; done
n=${#programs[@]}
for round in $(seq "$rounds"); do
    echo "round $round of $rounds" >&2
    for mode in cold warm; do
        count=$frames
        [ "$mode" = warm ] && count=$warm_frames
        for i in $(seq 0 $((n - 1))); do
            run_one "${programs[$(((round - 1 + i) % n))]}" $mode "$count" "$round"
        done
    done
done

names=()
for p in "${programs[@]}"; do names+=("${p%%|*}"); done
echo "raw results:"
for name in "${names[@]}"; do
    for mode in cold warm; do sed "s/^/$mode /" "$results/$name.$mode" 2>/dev/null || true; done
done
echo
python3 - "$results" "${names[@]}" <<'EOF'
import os, statistics, sys

folder, names = sys.argv[1], sys.argv[2:]

def load(name, mode):  # round -> figures
    path = os.path.join(folder, f"{name}.{mode}")
    rows = {}
    if os.path.exists(path):
        for line in open(path):
            fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
            rows[int(fields.pop("round"))] = {k: float(v) for k, v in fields.items()}
    return rows

cold = {n: load(n, "cold") for n in names}
warm = {n: load(n, "warm") for n in names}
figures = [("first frame, cold (ms)", cold, "first_frame_ms"), ("first frame, warm (ms)", warm, "first_frame_ms"),
           ("frames per second", cold, "fps"), ("CPU time per frame (ms, all threads)", cold, "cpu_ms_per_frame"),
           ("median frame time (ms)", cold, "median_ms"), ("p99 frame time (ms)", cold, "p99_ms"),
           ("p99 / median", cold, "p99_over_median"), ("peak RSS (KiB)", cold, "time_peak_rss_kb")]

def values(runs, name, key):
    return {r: f[key] for r, f in runs[name].items() if key in f}

def median(xs):
    return statistics.median(xs) if xs else float("nan")

print("medians")
print(f"{'figure':38}" + "".join(f"{n:>14}" for n in names))
for label, runs, key in figures:
    print(f"{label:38}" + "".join(f"{median(list(values(runs, n, key).values())):14.3f}" for n in names))
print("runs: " + ", ".join(f"{n} {len(cold[n])} cold, {len(warm[n])} warm" for n in names))

pairs = [(a, b) for a in ("still_game", "game") if a in names for b in ("lean_scene", "reference") if b in names]
pairs += [(a, b) for a, b in (("game", "raylib"), ("game_before", "raylib"), ("game", "game_before"))
          if a in names and b in names]
pairs += [(a, "still_game") for a in names if a.startswith("still_game_") and "still_game" in names]
if pairs:
    print()
    print("ratios: of the medians, and paired (the median of each round's own ratio)")
    print(f"{'figure':38}" + "".join(f"{a + '/' + b:>24}{'paired':>8}" for a, b in pairs))
    for label, runs, key in figures:
        cells = ""
        for a, b in pairs:
            va, vb = values(runs, a, key), values(runs, b, key)
            ratio = median(list(va.values())) / median(list(vb.values())) if va and vb else float("nan")
            paired = median([va[r] / vb[r] for r in va if r in vb and vb[r]])
            cells += f"{ratio:24.3f}{paired:8.3f}"
        print(f"{label:38}" + cells)
if "game" in names:
    print("\nThe real game's frames per second and frame times count only while it does not pace itself to the display.")
EOF
