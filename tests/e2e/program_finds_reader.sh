#!/usr/bin/env bash
# The unmodified program, started with one simulated USB serial adapter plugged in, finds it on its own:
# within its first port-list ticks it opens the adapter and asks the reader for its type and firmware
# version. The reader simulator's log shows what reached the line.
#
#   program_finds_reader.sh PROGRAM SIMULATOR
set -uo pipefail
program=$1
simulator=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"
needs_own_mount_namespace

work=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$simulator" --log > "$work/sim.log" 2>&1 &
sim=$!
terminal=$(announced "$work/sim.log" 'kardimo-reader-sim: ')
[ -n "$terminal" ] || { echo "the simulator did not start"; cat "$work/sim.log"; exit 1; }

# The device-type request [1, 1, 255, 7, 0, 9, sum] and the version request [1, 1, 255, 7, 0, 20, sum].
type_request='rx 0101FF07000911'
version_request='rx 0101FF0700141C'

XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    "$here/with_fake_adapter.sh" "$terminal" "FT232R USB UART" "$program" > "$work/program.log" 2>&1 &
app=$!
for _ in $(seq 100); do
    grep -q "$version_request" "$work/sim.log" && break
    sleep 0.1
done
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null

if grep -q "$type_request" "$work/sim.log" && grep -q "$version_request" "$work/sim.log"; then
    echo "the program opened the adapter and asked the reader for its type and version"
    exit 0
fi
echo "the reader was not asked; simulator log:"
cat "$work/sim.log"
echo "program output:"
cat "$work/program.log"
exit 1
