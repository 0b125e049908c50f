#!/usr/bin/env bash
# Builds and starts the configurator. It builds only what it starts: the program, its help pages and the
# reader simulator (build/sim/kardimo-reader-sim, for trying the program without a reader); ./test.sh
# builds the rest (the tests and the benchmarks).
set -euo pipefail
cd "$(dirname "$0")"
targets=(KardimoPN512 help_pages kardimo-reader-sim)
echo "Building ${targets[*]} into build/"
scripts/build.sh "${targets[@]}"
# From the build folder, where the help pages are (KardimoPN512/*.html).
cd build
exec app/KardimoPN512
