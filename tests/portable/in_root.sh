#!/bin/sh
# Runs a program of a root as a program of that system (tests/portable/check_portable.sh):
#
#   tests/portable/in_root.sh ROOT PROGRAM [ARGUMENT...]
#
# PROGRAM is its path as this system sees it, under ROOT. Inside: the kernel's file systems, and this
# system's /tmp, where a test keeps the X display's socket, the player's home and working folder and
# the sound the game mixes; the working folder it was started in; the environment it was given. In a
# mount namespace of its own, so nothing stays mounted. As root.
set -eu
root=$(realpath "$1")
program=$(realpath "$2")
shift 2
case $program in
    "$root"/*) ;;
    *) echo "in_root: $program is not under $root" >&2; exit 2 ;;
esac
exec unshare --mount --propagation private -- /bin/sh -euc '
    root=$1 program=$2 work=$3
    shift 3
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --rbind /tmp "$root/tmp"
    exec chroot "$root" /bin/sh -c "cd \"\$1\" && shift && exec \"\$@\"" sh "$work" "$program" "$@"
' sh "$root" "${program#"$root"}" "$PWD" "$@"
