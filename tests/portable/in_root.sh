#!/usr/bin/env bash
# Runs a program of a root as a program of that system (tests/portable/check_portable.sh):
#
#   tests/portable/in_root.sh ROOT PROGRAM [ARGUMENT...]
#
# PROGRAM is its path as this system sees it, under ROOT. Inside: the kernel's file systems, and this
# system's /tmp, where a test keeps the X display's socket, the player's home and working folder and
# the sound the game mixes; the working folder it was started in; the environment it was given. In a
# mount namespace of its own, so nothing stays mounted. As root, and as the process it was started
# as, which the test holds still and ends.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
root=$(realpath "$1")
program=$(realpath "$2")
shift 2
case $program in
    "$root"/*) ;;
    *) echo "in_root: $program is not under $root" >&2; exit 2 ;;
esac
exec_in_root "$root" "$PWD" --rbind /tmp -- "${program#"$root"}" "$@"
