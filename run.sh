#!/usr/bin/env bash
# Builds and starts the configurator.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
exec build/app/KardimoPN512
