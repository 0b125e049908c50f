#!/usr/bin/env bash
# Builds and starts the configurator.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
# From the build folder, where the help pages are (KardimoPN512/*.html).
cd build
exec app/KardimoPN512
