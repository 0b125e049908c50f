#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
cd build
# Most tests spend their time waiting for the simulated reader's answers, not computing: at least eight
# run at once, also on a machine with fewer cores (on two cores the whole suite took about 11 minutes
# and used about 3.5 minutes of their time).
jobs=$(( $(nproc) * 2 ))
[ "$jobs" -lt 8 ] && jobs=8
ctest --output-on-failure -j "$jobs"
