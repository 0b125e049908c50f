#!/usr/bin/env bash
# Configures and builds the project into build/: the given targets, or everything when none are given.
#
#     scripts/build.sh [TARGET...]
#
# The build is configured once; after that the build itself configures again when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
if [ $# -gt 0 ]; then
    cmake --build build -j "$(nproc)" --target "$@"
else
    cmake --build build -j "$(nproc)"
fi
