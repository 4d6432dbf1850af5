#!/usr/bin/env bash
# The portable build as the suite checks it: made, and played on a bare Debian 13 that has nothing
# of the game's (scripts/portable --check), where this machine is Debian 12, the release it is
# built on. Elsewhere it stands aside (skipped): there scripts/portable builds it in a Debian 12
# root of its own, which is no part of this release's suite, and CI checks it on its Debian 12 run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh
if [ "$(this_release)" != bookworm ]; then
    echo "portable: skipped on $(this_release); the portable build is made and checked on Debian 12"
    exit 77
fi
exec scripts/portable --check
