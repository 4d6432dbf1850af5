#!/usr/bin/env bash
# Every shader variant compiles as its own language says, by glslangValidator's strict reading:
# GLSL 1.50, GLSL ES 3.00, GLSL 1.20 and GLSL ES 1.00 with and without derivatives.
set -euo pipefail
dumper=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$dumper" "$folder"
failures=0 checked=0
for shader in "$folder"/*; do
    checked=$((checked + 1))
    if ! output=$(glslangValidator "$shader" 2>&1); then
        echo "FAILED: $(basename "$shader")"
        echo "$output"
        failures=$((failures + 1))
    fi
done
# Each fragment stage against the one vertex stage of its language: what one writes, the other reads.
for vertex in "$folder"/*.vert; do
    for fragment in "${vertex%-world-vs.vert}"-*.frag; do
        checked=$((checked + 1))
        if ! output=$(glslangValidator -l "$vertex" "$fragment" 2>&1); then
            echo "FAILED to link: $(basename "$vertex") with $(basename "$fragment")"
            echo "$output"
            failures=$((failures + 1))
        fi
    done
done
[ "$checked" -gt 0 ] || { echo "no shader was written" >&2; exit 1; }
echo "$((checked - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
