#!/usr/bin/env bash
# The adapter is the program's own. The program (the configurator built with ProgramDriver.cpp) runs with
# one simulated USB serial adapter plugged in, a device node at /dev/ttyUSB0, and another program
# (LINE_USER, LineUser.cpp) uses the adapter too:
#   taken      another program opens /dev/ttyUSB0 as serial terminals do and reads it while "Přečíst" talks
#              to the reader: the answers it takes are missing, the program stays responsive (its event
#              loop goes on: the driver's ticks), SIGTERM ends it, and the adapter is free again;
#   held       another program holds the adapter (opened under its /dev/pts name) before the start: the
#              program says that the adapter is in use and no frame reaches the reader;
#   two        two copies of the program start at one moment: one finds the reader, the other says that
#              the adapter is in use, and only the first one's two requests reach the reader;
#   elsewhere  a program in another mount namespace holds another adapter under the same name,
#              /dev/ttyUSB0: the program finds its own reader.
#
#   adapter_in_use.sh PROGRAM SIMULATOR LINE_USER taken|held|two|elsewhere
set -uo pipefail
program=$1
simulator=$2
# Absolute: it also runs in the program's mount namespace, which nsenter enters at its root.
line_user=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
case=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"
needs_own_mount_namespace
case "$case" in
    taken|held|two|elsewhere) ;;
    *) echo "unknown case $case"; exit 2 ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
    exec 3>&- 2>/dev/null
    for pid in "${pids[@]}" $(cat "$work"/*.pid 2>/dev/null); do
        kill -KILL "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "$1"
    for log in "$work"/*.log; do
        echo "--- $(basename "$log"):"
        cat "$log"
    done
    exit 1
}

# Waits up to SECONDS for a line of FILE matching the extended expression PATTERN.
seen() {
    local file=$1 pattern=$2 seconds=$3
    for _ in $(seq $((seconds * 20))); do
        grep -qE "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.05
    done
    grep -qE "$pattern" "$file" 2>/dev/null
}

# A simulator; sets terminal to the pseudo-terminal it serves.
start_simulator() {
    "$simulator" --log > "$work/$1.log" 2>&1 &
    pids+=($!)
    terminal=$(announced "$work/$1.log" 'kardimo-reader-sim: ')
    [ -n "$terminal" ] || fail "the simulator did not start"
}

# The program with the adapter behind TERMINAL plugged in, its output in NAME.log, its driver started with
# START, its standard input INPUT (none when not given). Its process is $app.
start_program() {
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen E2E_START=$3 \
        "$here/with_fake_adapter.sh" "$1" "FT232R USB UART" "$program" < "${4:-/dev/null}" > "$work/$2.log" 2>&1 &
    app=$!
    pids+=($app)
}

in_use='^box shown: Zařízení /dev/ttyUSB0 je již používáno jiným programem$'
found='^found: Hardware: Kardimo PN512'
requests() { grep -c '^rx ' "$work/sim.log"; }

start_simulator sim
case "$case" in
held)
    # Under the name the simulator gave it: only the device tells that it is the adapter.
    "$line_user" hold "$terminal" > "$work/holder.log" 2>&1 &
    pids+=($!)
    seen "$work/holder.log" '^holding$' 5 || fail "the other program did not open the adapter"
    start_program "$terminal" program watch
    seen "$work/program.log" "$in_use" 15 || fail "the program did not say that the adapter is in use"
    grep -qE "$found" "$work/program.log" && fail "the program found the reader behind a port in use"
    [ "$(requests)" = 0 ] || fail "frames reached the reader from a port in use"
    echo "a port held before the start is refused, and nothing reached the reader"
    ;;
elsewhere)
    own=$terminal
    start_simulator other
    "$here/with_fake_adapter.sh" "$terminal" "CP2102 USB to UART" "$line_user" hold /dev/ttyUSB0 \
        > "$work/holder.log" 2>&1 &
    pids+=($!)
    seen "$work/holder.log" '^holding$' 5 || fail "the other program did not open its adapter"
    start_program "$own" program watch
    seen "$work/program.log" "$found" 15 || fail "the program did not find its reader"
    grep -qE '^box shown' "$work/program.log" && fail "the program showed a box"
    echo "another adapter under the same name elsewhere leaves this one free"
    ;;
two)
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen E2E_START=watch \
        "$here/with_fake_adapter.sh" "$terminal" "FT232R USB UART" sh -c \
        '"$1" > "$2/first.log" 2>&1 & echo $! > "$2/first.pid"
         "$1" > "$2/second.log" 2>&1 & echo $! > "$2/second.pid"
         wait' sh "$program" "$work" &
    pids+=($!)
    for _ in $(seq 300); do
        outcomes=$(cat "$work/first.log" "$work/second.log" 2>/dev/null | grep -cE "$found|$in_use")
        [ "$outcomes" -ge 2 ] && break
        sleep 0.05
    done
    finders=$(cat "$work/first.log" "$work/second.log" 2>/dev/null | grep -cE "$found")
    refused=$(cat "$work/first.log" "$work/second.log" 2>/dev/null | grep -cE "$in_use")
    [ "$finders" = 1 ] && [ "$refused" = 1 ] ||
        fail "not one copy with the reader and one told that the adapter is in use ($finders found it, $refused were told)"
    [ "$(requests)" = 2 ] || fail "the reader received $(requests) frames, not the type and version requests of one copy"
    echo "of two copies started at once, one holds the adapter and the other says so"
    ;;
taken)
    # The driver clicks "Přečíst" when told on its standard input, a pipe held open here.
    mkfifo "$work/driver.in"
    exec 3<> "$work/driver.in"
    start_program "$terminal" program read "$work/driver.in"
    seen "$work/program.log" "$found" 15 || fail "the program did not find the reader"
    # The other program opens the node the program sees, in the program's mount namespace.
    nsenter --mount --target "$app" "$line_user" read /dev/ttyUSB0 > "$work/reader.log" 2>&1 &
    pids+=($!)
    seen "$work/reader.log" '^reading$' 5 || fail "the other program did not open the adapter"
    before=$(requests)
    echo read >&3
    seen "$work/program.log" '^clicked$' 5 || fail "the program did not click \"Přečíst\""
    for _ in $(seq 100); do
        [ "$(requests)" -gt "$before" ] && break
        sleep 0.05
    done
    [ "$(requests)" -gt "$before" ] || fail "\"Přečíst\" sent nothing"
    seen "$work/reader.log" '^took ' 10 || fail "the other program took none of the reader's answers"
    ticks() { grep -c '^tick$' "$work/program.log"; }
    taken_at=$(ticks)
    for _ in $(seq 100); do
        [ "$(ticks)" -ge $((taken_at + 10)) ] && break
        sleep 0.1
    done
    [ "$(ticks)" -ge $((taken_at + 10)) ] ||
        fail "the program stopped serving its windows once another program took what it was reading"
    kill -TERM "$app"
    for _ in $(seq 200); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$app" 2>/dev/null && fail "the program did not end on SIGTERM while another program read its adapter"
    "$line_user" free "$terminal" > "$work/free.log" 2>&1 || fail "the program's end left the adapter held"
    echo "another program reading the adapter during \"Přečíst\": the program stayed responsive, ended on SIGTERM" \
        "and let the adapter go"
    ;;
esac
exit 0
