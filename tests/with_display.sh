#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, so tests never share or need a screen.
set -u
for arg in "$@"; do
    # Listing the tests draws nothing.
    [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
folder=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/xvfb.log" &
server=$!
for _ in $(seq 200); do
    [ -s "$folder/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$folder/display" ]; then
    echo "with_display: Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(cat "$folder/display")"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit $status
