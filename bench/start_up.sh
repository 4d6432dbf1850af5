#!/usr/bin/env bash
# Where the game's start-up goes, step by step: the game built with MVX_START_UP_TRACE says when
# each step of its start-up ended; it is started cold (a fresh Xvfb at 1280x720, Mesa's shader
# cache off) a number of times, and the median of each step is printed, with the time it took
# since the step before it on the same thread.
#   cmake -S . -B build/trace -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMVX_START_UP_TRACE=ON
#   cmake --build build/trace
#   bench/start_up.sh [build/trace] [bench build folder] [runs]
# Defaults: build/trace, build/bench (for its swap clock), 8 runs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/common.sh"
trace=$(cd "${1:-$here/../build/trace}" && pwd)
bench=$(cd "${2:-$here/../build/bench}" && pwd)
runs=${3:-8}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
export SDL_AUDIODRIVER=dummy vblank_mode=0 MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE-true}
for run in $(seq "$runs"); do
    start_display 1280x720
    (cd "$trace" && DISPLAY=$display LD_PRELOAD=$bench/bench/libmvx_swap_clock.so MVX_SWAP_FRAMES=1 \
        MVX_SWAP_LOG=$results/swaps MVX_LAUNCH_NS=$(date +%s%N) ./morvinox 2>"$results/run.$run" >/dev/null) || true
    stop_display
done
python3 - "$results" "$runs" <<'PY'
import os, re, statistics, sys
folder, runs = sys.argv[1], int(sys.argv[2])
steps = {}
order = []
for run in range(1, runs + 1):
    for line in open(os.path.join(folder, f"run.{run}")):
        m = re.match(r"start-up\s+([\d.]+) ms\s+(.*)$", line.strip())
        if m:
            step = m.group(2)
            if step not in steps:
                steps[step] = []
                order.append(step)
            steps[step].append(float(m.group(1)))
swaps = [float(dict(f.split("=") for f in l.split()[1:])["first_frame_ms"]) for l in open(os.path.join(folder, "swaps"))]
print(f"{'ms':>7} {'since':>7}  step (median of {runs} cold starts)")
last = {"main": 0.0, "renderer": 0.0}
for step in order:
    at = statistics.median(steps[step])
    thread = "renderer" if step.startswith("renderer thread") else "main"
    if step.startswith("main thread: the renderer thread joined"):
        last["main"] = max(last["main"], last["renderer"])
    print(f"{at:7.1f} {at - last[thread]:7.1f}  {step}")
    last[thread] = at
    if thread == "main" and not step.startswith("main thread"):
        last["renderer"] = at
print(f"{statistics.median(swaps):7.1f} {'':7}  the first swap returned (swap clock)")
PY
