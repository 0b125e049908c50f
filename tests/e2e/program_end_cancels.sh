#!/usr/bin/env bash
# However the program ends while a chip command waits for a chip, the reader is left clean: the program,
# started with one simulated USB serial adapter plugged in, starts "Záznam" (chip command 202) or the chip
# list's "Přidávat" (176) and is then ended by a signal or by its display going away (its own Xvfb is
# killed) or by a logout (the session manager it registered with asks it to save itself for a shutdown,
# then tells it to die). The last frame the reader received is the cancel, a chip put on the reader
# afterwards gets no answer (no command ran on it, so it is unchanged), and no box was shown.
#
#   program_end_cancels.sh PROGRAM SIMULATOR record|chiplist ENDING [SESSION_MANAGER]
#   ENDING: TERM|INT|HUP|display|logout|TERM-in-a-wait|logout-in-a-wait
#
# TERM-in-a-wait, logout-in-a-wait: the reader sends busy frames before every answer (for the logout it
# is also slow), so that the program's event loop runs inside each wait of the link, and SIGTERM or the
# logout's end comes the moment the reader receives the start, while the program still waits for its
# acknowledgement. The logout's first half (the save) is done before the start.
# PROGRAM is the configurator built with the driver that clicks the button (ProgramDriver.cpp).
# SESSION_MANAGER (for logout) is the test's session manager (LogoutSessionManager.cpp).
set -uo pipefail
# Job control: the program started in the background keeps SIGINT (a shell without it ignores SIGINT in
# background commands).
set -m
program=$1
simulator=$2
start=$3
ending=$4
session_manager=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"
needs_own_mount_namespace
case "$ending" in
    display|logout|logout-in-a-wait) display=yes ;;
    *) display=no ;;
esac
if [ $display = yes ] && ! command -v Xvfb > /dev/null; then
    echo "needs Xvfb (scripts/install-deps.sh installs it)"
    exit $skip
fi
if [ "${ending%-in-a-wait}" = logout ] && [ ! -x "$session_manager" ]; then
    echo "needs the test's session manager (built where libSM's headers are installed)"
    exit $skip
fi

# A frame as the simulator logs it: the bytes and their checksum in upper-case hexadecimal.
frame() {
    local sum=0 text=""
    for byte in "$@"; do
        sum=$(( (sum + byte) % 256 ))
        text+=$(printf '%02X' "$byte")
    done
    printf '%s%02X' "$text" "$sum"
}
case "$start" in
    record) code=202 ;;
    chiplist) code=176 ;;
    *) echo "unknown start $start"; exit 2 ;;
esac
arm="rx $(frame 3 1 255 8 44 44 $code)"
cancel="rx $(frame 3 1 255 8 46 46 0)"

work=$(mktemp -d)
app=""
xvfb=""
manager=""
cleanup() {
    exec 3>&- 4>&- 2>/dev/null
    [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    # The session manager ends on its input's end (and removes its socket).
    if [ -n "$manager" ]; then
        for _ in $(seq 20); do
            kill -0 "$manager" 2>/dev/null || break
            sleep 0.05
        done
        kill "$manager" 2>/dev/null
    fi
    kill "$sim" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The simulator takes its console commands (a chip put on) through a pipe held open here.
mkfifo "$work/sim.in"
faults=()
case "$ending" in
    TERM-in-a-wait) faults=(--busy-frames 1) ;;
    # The logout's end takes a round trip through the session manager: a slow reader keeps the wait long
    # enough for it.
    logout-in-a-wait) faults=(--busy-frames 1 --answer-delay 150) ;;
esac
"$simulator" --log "${faults[@]}" < "$work/sim.in" > "$work/sim.log" 2>&1 &
sim=$!
exec 3> "$work/sim.in"
terminal=$(announced "$work/sim.log" 'kardimo-reader-sim: ')
[ -n "$terminal" ] || { echo "the simulator did not start"; cat "$work/sim.log"; exit 1; }

platform=offscreen
if [ $display = yes ]; then
    platform=xcb
    for number in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
        xvfb=$!
        for _ in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$number" ] && break
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xvfb" 2>/dev/null; then
            export DISPLAY=":$number"
            break
        fi
        xvfb=""
    done
    [ -n "$xvfb" ] || { echo "no display could be started"; cat "$work/xvfb.log"; exit 1; }
fi

# The program belongs to a session only where the test is a logout, and then to the test's own.
unset SESSION_MANAGER
if [ "${ending%-in-a-wait}" = logout ]; then
    mkfifo "$work/manager.in"
    "$session_manager" < "$work/manager.in" > "$work/manager.log" 2>&1 &
    manager=$!
    exec 4> "$work/manager.in"
    SESSION_MANAGER=$(announced "$work/manager.log" 'SESSION_MANAGER=')
    [ -n "$SESSION_MANAGER" ] || { echo "the session manager did not start"; cat "$work/manager.log"; exit 1; }
    # Its own (empty) authority file: the session manager lets in local clients only, without a cookie.
    export SESSION_MANAGER ICEAUTHORITY="$work/iceauthority"
fi

XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=$platform E2E_START=$start \
    "$here/with_fake_adapter.sh" "$terminal" "FT232R USB UART" "$program" > "$work/program.log" 2>&1 &
app=$!

fail() {
    echo "$1; simulator log:"
    cat "$work/sim.log"
    echo "program output:"
    cat "$work/program.log"
    if [ -n "$manager" ]; then
        echo "session manager log:"
        cat "$work/manager.log"
    fi
    exit 1
}

if [ "${ending%-in-a-wait}" = logout ]; then
    for _ in $(seq 2000); do
        grep -q '^registered' "$work/manager.log" && break
        sleep 0.01
    done
    grep -q '^registered' "$work/manager.log" || fail "the program did not register with the session manager"
fi
if [ "$ending" = logout-in-a-wait ]; then
    # The logout's first half (every client saves itself) before the start, so that its end (die) comes
    # at once when the reader has received the start.
    echo save >&4
    for _ in $(seq 2000); do
        grep -q '^save done' "$work/manager.log" && break
        sleep 0.01
    done
    grep -q '^save done' "$work/manager.log" || fail "the program did not save itself for the logout"
fi

# The reader has received the start: at once for an ending inside the wait for its acknowledgement, else
# once the program waits for a chip.
for _ in $(seq 2000); do
    grep -q "^$arm" "$work/sim.log" && break
    sleep 0.01
done
grep -q "^$arm" "$work/sim.log" || fail "the program did not start chip command $code"
case "$ending" in
    TERM-in-a-wait) kill -TERM "$app" ;;
    display) sleep 0.5; kill "$xvfb"; wait "$xvfb" 2>/dev/null; xvfb="" ;;
    logout) sleep 0.5; echo logout >&4 ;;
    logout-in-a-wait) echo die >&4 ;;
    *) sleep 0.5; kill -"$ending" "$app" ;;
esac
for _ in $(seq 200); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$app" 2>/dev/null && fail "the program did not end"
wait "$app" 2>/dev/null
app=""

last=$(grep '^rx ' "$work/sim.log" | tail -n 1)
[ "$last" = "$cancel" ] || fail "the last frame the reader received is not the cancel (${last:-none})"
# The driver reports every box the program showed.
grep -q '^box shown' "$work/program.log" && fail "the program showed a box on its way out"

# A chip put on the reader now: the reader must hold no command to run on it.
before=$(wc -l < "$work/sim.log")
echo "chip 6:04A1B2C3D4E5F6" >&3
sleep 1
if tail -n +"$((before + 1))" "$work/sim.log" | grep -q '^tx 04'; then
    fail "the chip put on afterwards got an answer: the reader still held the command"
fi
echo "ended by $ending during chip command $code: cancelled, and the chip put on afterwards got no answer"
exit 0
