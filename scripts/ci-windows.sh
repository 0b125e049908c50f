#!/usr/bin/env bash
# The Windows checks of CI, all under wine on this machine:
#   1. the device link's console test against the simulator through a mapped COM port
#      (scripts/test-link-windows.sh);
#   2. KardimoPN512Win.exe and the Windows tests cross-built against the prebuilt Qt for mingw kept in
#      ../shared/windows (scripts/build-windows.sh --tests);
#   3. the Windows tests under wine, with a simulator behind COM5;
#   4. the smoke: the program under wine on a virtual X display shows its main window, finds the
#      simulator behind COM5 and asks the reader for its type and version (the simulator's log shows the
#      two requests; what the window then shows is checked by the Windows tests, which read the label),
#      and draws the port's name in the port field: a screenshot of the window has ink in the middle of
#      the field, where an empty field is one colour (wine's own fonts, nothing of the machine's);
#   5. a second copy of the program, started while the first has COM5 open, is refused the port: it shows
#      an error box and sends nothing to the reader.
# Installs what is missing (Debian 12). Exits non-zero on any failure and ends everything it started.
set -euo pipefail
KARDIMO_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KARDIMO_ROOT/scripts/windows-env.sh"

started=$(date +%s)
work=""
xvfb_pid=""
program_pid=""
second_pid=""
finish() {
    local status=$?
    for pid in "$program_pid" "$second_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    windows_cleanup
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -n "$work" ] && rm -rf "$work"
    echo "Windows checks: $(($(date +%s) - started)) s, $([ $status = 0 ] && echo passed || echo FAILED)"
    exit $status
}
trap finish EXIT

step() { echo "=== $* ($(($(date +%s) - started)) s)"; }

step "Installing what is missing"
windows_install_deps xvfb x11-utils x11-apps netpbm
work="$(mktemp -d "${TMPDIR:-/tmp}/kardimo-ci-windows.XXXXXX")"

step "The link under wine"
"$KARDIMO_ROOT/scripts/test-link-windows.sh"

step "Cross-building KardimoPN512Win.exe and the Windows tests"
archive="$KARDIMO_ROOT/../shared/windows/qt6-mingw-6.4.2.tar.xz"
if [ ! -f "$archive" ]; then
    echo "The prebuilt Qt for mingw is missing: ../shared/windows/qt6-mingw-6.4.2.tar.xz beside the project" >&2
    exit 1
fi
tar -xJf "$archive" -C "$work"
KARDIMO_QT_MINGW="$work/qt6-mingw-6.4.2" "$KARDIMO_ROOT/scripts/build-windows.sh" --tests
# The folder for Windows carries Qt's Czech catalogues (the Windows tests read them from build-win/bin).
for catalogue in qt_cs.qm qtbase_cs.qm qtmultimedia_cs.qm; do
    if [ ! -f "$KARDIMO_ROOT/build-win/KardimoPN512Win/translations/$catalogue" ]; then
        echo "The Windows folder lacks Qt's Czech catalogue translations/$catalogue" >&2
        exit 1
    fi
done

step "The Windows tests under wine"
# A virtual X display for the program (the tests draw offscreen); wine takes it from the start.
display=""
for number in $(seq 170 220); do
    if [ ! -e "/tmp/.X${number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${number}" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || { echo "No free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do
    xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
version="1.3.2016"
windows_make_prefix
windows_start_sim "$work/sim.log" --version "$version" --log
windows_map_port COM5 "$windows_sim_pty"
windows_restart_server
# One server for the whole run, so that the registry's list of serial ports keeps what is set below.
# Its services start here, where they inherit no output of the tests (they run as long as the server).
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1
# The tests share the prefix's registry and COM5: one at a time.
(cd "$KARDIMO_ROOT/build-win" && KARDIMO_SIM_PORT=COM5 KARDIMO_SIM_VERSION="$version" \
    ctest --output-on-failure --timeout 180)

step "The program under wine: window, reader, version"
# The one adapter plugged in: COM5, with the simulator behind it.
wine reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /va /f >/dev/null 2>&1 || true
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial0' /d COM5 /f >/dev/null
# What the simulator receives from here on is the program's.
lines_before=$(wc -l <"$work/sim.log")
program_log() { tail -n +"$((lines_before + 1))" "$work/sim.log"; }
smoke_started=$(date +%s)
(cd "$work" && exec wine "$KARDIMO_ROOT/build-win/KardimoPN512Win/KardimoPN512Win.exe") >"$work/program.log" 2>&1 &
program_pid=$!

title="Kardimo PN512 UART"
shown=""
for _ in $(seq 120); do
    shown="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\": " | head -n 1 || true)"
    [ -n "$shown" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$shown" ]; then
    if ! kill -0 "$program_pid" 2>/dev/null; then
        ended=0
        wait "$program_pid" || ended=$?
        program_pid=""
        echo "The program ended after $(($(date +%s) - smoke_started)) s (exit code $ended) without its main window" >&2
    fi
    echo "The main window \"$title\" did not appear within $(($(date +%s) - smoke_started)) s; the windows" \
        "on the display:" >&2
    xwininfo -root -tree 2>/dev/null | grep -F '"' >&2 || true
    echo "The program's output:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
echo "The main window \"$title\" is shown after $(($(date +%s) - smoke_started)) s"

# The first tick of the port list opens COM5 and asks the reader for its device type (configuration
# request 9) and then its version (configuration request 20): [1, 1, 255, 7, 0, command, sum].
type_request='rx 0101FF07000911'
version_request='rx 0101FF0700141C'
asked=0
for _ in $(seq 40); do
    if program_log | grep -qxF "$type_request" && program_log | grep -qxF "$version_request"; then
        asked=1
        break
    fi
    sleep 0.25
done
if [ $asked = 0 ]; then
    echo "The simulator behind COM5 was not asked for the reader's type ($type_request) and version" \
        "($version_request) within 10 s of the window; it received:" >&2
    program_log | grep '^rx ' >&2 || echo "(nothing)" >&2
    echo "The program's output:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
echo "The program asked the reader for its type and version $(($(date +%s) - smoke_started)) s after its start" \
    "(the simulator received $(program_log | grep -c '^rx ') frames from it)"

step "The program under wine: the port field shows its value"
# The port field "DeviceSelect" of the first tab, as the form places it on its tab page.
field_x=16 field_y=56 field_width=272 field_height=35
window_id="$(echo "$shown" | awk '{print $1}')"
# Where the tab page starts: the frame line of the tab pane is the first line below the tabs that is not
# the window's background (read in a column right of the tabs); the page begins two pixels below it, and
# two pixels right of the window's edge.
page_origin() {
    pamcut -left 900 -top 0 -width 1 -height 80 "$1" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' |
        grep . | paste - - - | awk 'NR == 1 { first = $0 } $0 != first { print NR - 1 + 2; exit }' || true
}
# The pixels of the field's text area (inside its frame, left of its arrow, the middle rows where a line of
# text sits) that differ from the area's most common colour, the field's background: none for an empty
# field, hundreds for a value.
field_ink() {
    local top="$1"
    pamcut -left $((2 + field_x + 4)) -top $((top + field_y + 10)) -width $((field_width - 28)) \
        -height $((field_height - 20)) "$2" | ppmhist -noheader |
        awk '{ total += $5; if ($5 > most) most = $5 } END { print total - most }' || true
}
# A value is drawn when the text area holds more ink than a text cursor could (one pixel wide).
least_ink=$((3 * (field_height - 20)))
ink=0
page_top=""
for _ in $(seq 20); do
    xwd -id "$window_id" -silent 2>/dev/null | xwdtopnm 2>/dev/null >"$work/window.ppm" || true
    if [ -s "$work/window.ppm" ]; then
        page_top="$(page_origin "$work/window.ppm")"
        if [ -n "$page_top" ]; then
            ink="$(field_ink "$page_top" "$work/window.ppm")"
            ink="${ink:-0}"
            [ "$ink" -gt "$least_ink" ] && break
        fi
    fi
    sleep 0.5
done
if [ "$ink" -le "$least_ink" ]; then
    pnmtopng "$work/window.ppm" >"$KARDIMO_ROOT/build-win/smoke-window.png" 2>/dev/null || true
    echo "The port field shows no value: $ink pixels of its text area differ from its background (an empty" \
        "field's look), more than $least_ink expected (tab page at y=${page_top:-?}); the window is in" \
        "build-win/smoke-window.png. Without wine's own fonts in the prefix the fields come out blank." >&2
    exit 1
fi
echo "The port field shows its value: $ink pixels of its text area differ from an empty field's"

step "The program under wine: a second copy finds the port in use"
# The first copy holds COM5; the second lists it too, is refused it and says so in an error box ("Chyba"),
# and nothing more reaches the reader.
lines_before=$(wc -l <"$work/sim.log")
second_started=$(date +%s)
(cd "$work" && exec wine "$KARDIMO_ROOT/build-win/KardimoPN512Win/KardimoPN512Win.exe") >"$work/second.log" 2>&1 &
second_pid=$!
refused=""
for _ in $(seq 120); do
    refused="$(xwininfo -root -tree 2>/dev/null | grep -F '"Chyba": ' | head -n 1 || true)"
    [ -n "$refused" ] && break
    kill -0 "$second_pid" 2>/dev/null || break
    sleep 0.5
done
if [ -z "$refused" ]; then
    echo "The second copy showed no error box within $(($(date +%s) - second_started)) s; the windows on the" \
        "display:" >&2
    xwininfo -root -tree 2>/dev/null | grep -F '"' >&2 || true
    echo "The second copy's output:" >&2
    cat "$work/second.log" >&2
    exit 1
fi
if program_log | grep -q '^rx '; then
    echo "The reader received frames while the second copy started:" >&2
    program_log | grep '^rx ' >&2
    exit 1
fi
echo "The second copy was refused the port and showed its error box $(($(date +%s) - second_started)) s after" \
    "its start; the reader received nothing from it"
