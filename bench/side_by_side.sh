#!/usr/bin/env bash
# Runs the still game (A) and the plain-Ogre reference scene (B) alternately, A B A B, each on
# a fresh Xvfb at 1280x720 with vsync off, and prints the median of every figure and the ratio
# A/B. Alternating spreads any drift of the machine's load evenly over both.
# The reference runs twice in each round: as Ogre's defaults leave it, with Mesa's shader cache
# under HOME (warmed by one untimed run first), and with that cache off (C), as the game always
# runs, since the game writes nothing to disk. The cache only changes the start-up.
#   bench/side_by_side.sh [build folder] [runs] [frames]
# Defaults: build/bench, 5 runs each, 2000 frames a run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/bench}
runs=${2:-5}
frames=${3:-2000}
programs="$build/bench"
results=$(mktemp -d)
export SDL_AUDIODRIVER=dummy

run_one() {  # name program [environment...]
    local name=$1 program=$2 folder display server
    shift 2
    folder=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
    server=$!
    for _ in $(seq 200); do [ -s "$folder/display" ] && break; sleep 0.05; done
    display=":$(cat "$folder/display")"
    # The launch moment is taken just before exec, so loading and linking count as start-up.
    (cd "$programs" && { [ $# -eq 0 ] || export "$@"; } && DISPLAY=$display vblank_mode=0 MVX_LAUNCH_NS=$(date +%s%N) \
        exec /usr/bin/time -f "time_peak_rss_kb=%M" "$program" "$frames") \
        >"$folder/out" 2>"$folder/err" || { echo "$name failed:" >&2; tail -5 "$folder/err" >&2; }
    { grep "^$name " "$folder/out" | tr '\n' ' '; grep -o "time_peak_rss_kb=[0-9]*" "$folder/err"; } >>"$results/$name"
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$folder"
}

run_one reference ./mvx_reference_scene  # warms Mesa's shader cache; not counted
: >"$results/reference"
for i in $(seq "$runs"); do
    echo "run $i of $runs" >&2
    run_one still_game ./mvx_still_game
    run_one reference ./mvx_reference_scene
    run_one reference ./mvx_reference_scene MESA_SHADER_CACHE_DISABLE=true
    tail -1 "$results/reference" >>"$results/reference_cold"
    sed -i '$d' "$results/reference"
done

echo "raw results (still game, reference, reference without Mesa's shader cache):"
cat "$results/still_game" "$results/reference" "$results/reference_cold"
echo
python3 - "$results/still_game" "$results/reference" "$results/reference_cold" <<'EOF'
import statistics, sys

def load(path):
    rows = []
    for line in open(path):
        rows.append({k: float(v) for k, v in (f.split("=") for f in line.split()[1:] if "=" in f)})
    return rows

game, ref, cold = load(sys.argv[1]), load(sys.argv[2]), load(sys.argv[3])
keys = [("first_frame_ms", "time to first frame (ms)"), ("fps", "frames per second"),
        ("cpu_ms_per_frame", "CPU time per frame (ms, all threads)"), ("median_ms", "median frame time (ms)"),
        ("p99_ms", "p99 frame time (ms)"), ("p99_over_median", "p99 / median"),
        ("time_peak_rss_kb", "peak RSS (KiB)")]
# Beside the ratio of medians, the median of each round's own ratio: the programs of one round
# run back to back, so a drift of the machine's speed between rounds cancels out of it.
print(f"{'figure':40} {'still game':>12} {'reference':>12} {'ratio':>7} {'paired':>7} {'ref, no cache':>14} {'ratio':>7} {'paired':>7}")
for key, label in keys:
    a = statistics.median(r[key] for r in game)
    b = statistics.median(r[key] for r in ref)
    c = statistics.median(r[key] for r in cold)
    ab = statistics.median(g[key] / r[key] for g, r in zip(game, ref))
    ac = statistics.median(g[key] / r[key] for g, r in zip(game, cold))
    print(f"{label:40} {a:12.3f} {b:12.3f} {a / b:7.3f} {ab:7.3f} {c:14.3f} {a / c:7.3f} {ac:7.3f}")
print(f"runs: {len(game)} still game, {len(ref)} reference, {len(cold)} reference without the cache")
EOF
rm -rf "$results"
