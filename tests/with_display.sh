#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, so tests never share or need a screen.
set -u
for arg in "$@"; do
    # Listing the tests draws nothing.
    [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
source "$(dirname "$0")/../scripts/common.sh"
start_display 1920x1200x24 || exit 1
export DISPLAY=$display
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"$@"
status=$?
stop_display
exit $status
