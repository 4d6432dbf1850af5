# shellcheck shell=bash
# Sourced by the benchmarks: a fresh X server for each run, on a display number it picks itself.
#   start_xvfb WIDTHxHEIGHT FOLDER [LOG]   sets `server` (its process) and `display` (":N");
#                                          FOLDER holds the file the number is written to
#   stop_xvfb                              ends it
# The caller may declare `server` and `display` local.

start_xvfb() {
    local size=$1 folder=$2 log=${3:-/dev/null}
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$folder/display" 2>"$log" &
    server=$!
    for _ in $(seq 200); do [ -s "$folder/display" ] && break; sleep 0.05; done
    # shellcheck disable=SC2034 # for the caller
    display=":$(cat "$folder/display")"
}

stop_xvfb() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}
