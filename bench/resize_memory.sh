#!/usr/bin/env bash
# The game's resident memory (VmRSS) through spells of what a player who leaves it open all evening
# does to its window, under openbox on a 1920x1080 Xvfb screen: resizes from the smallest size to
# past the screen, full screen and back (F11), minimised and restored, moved, a little play; each
# spell ends with the window back at its own size, 1280x720, where memory is read.
#   bench/resize_memory.sh [game binary] [seconds a spell] [spells]
# Defaults: build/bench/morvinox, three spells of 45 s. The same run as the end-to-end test
# (tests/e2e/resize_memory.py, two spells of 12 s with bounds), longer, and judging nothing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/bench/morvinox}
exec python3 "$here/../tests/e2e/resize_memory.py" --report --spell "${2:-45}" --spells "${3:-3}" "$binary"
