# Shell functions shared by the Windows scripts (sourced, not run): installing the cross compilers and
# wine, a wine prefix of its own, reader simulators behind mapped COM ports, and cleaning up.
#
# The caller sets KARDIMO_ROOT (the repository) and calls windows_cleanup from its EXIT trap; everything
# started here is recorded and ended there, and the prefix (in a temporary folder) is removed.

windows_sim_pids=()
windows_stopped_pids=()
windows_prefix_made=""

# Installs, where missing, what cross-compiling and running under wine take on Debian 12 (fonts-wine: wine's
# own fonts, see windows_make_prefix). Extra package names may be given.
windows_install_deps() {
    "$KARDIMO_ROOT/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine \
        "$@"
}

# Wine's own fonts (Tahoma, the system and symbol fonts), as Debian's fonts-wine installs them.
windows_wine_fonts=/usr/share/wine/fonts

# The reader simulator of the Linux build (built into build/ when it is not there yet).
windows_simulator() {
    local sim="$KARDIMO_ROOT/build/sim/kardimo-reader-sim"
    if [ ! -x "$sim" ]; then
        "$KARDIMO_ROOT/scripts/install-deps.sh" >&2
        [ -f "$KARDIMO_ROOT/build/build.ninja" ] || cmake -S "$KARDIMO_ROOT" -B "$KARDIMO_ROOT/build" -G Ninja >&2
        cmake --build "$KARDIMO_ROOT/build" --target kardimo-reader-sim >&2
    fi
    echo "$sim"
}

# A fresh wine prefix in a temporary folder (WINEPREFIX is exported); wine's own messages are off.
# The prefix gets wine's own fonts in its Fonts folder: the wine of Debian 12 does not load them from where
# fonts-wine puts them, and without them the Windows default font (Tahoma) falls back to a host font whose
# metrics Qt's edit fields do not fit (their texts come out blank or cut off).
windows_make_prefix() {
    export WINEPREFIX
    WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/kardimo-wine.XXXXXX")"
    windows_prefix_made="$WINEPREFIX"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
    wineserver -w
    if [ ! -f "$windows_wine_fonts/tahoma.ttf" ]; then
        echo "Wine's own fonts are missing ($windows_wine_fonts, package fonts-wine)" >&2
        return 1
    fi
    cp "$windows_wine_fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

# Starts a simulator with the given options (after LOGFILE, where its output goes) and sets
# windows_sim_pty to the pseudo-terminal it serves and windows_sim_pid to its process.
windows_start_sim() {
    local log="$1"
    shift
    local sim
    sim="$(windows_simulator)"
    "$sim" "$@" >"$log" 2>&1 &
    windows_sim_pid=$!
    windows_sim_pids+=("$windows_sim_pid")
    local tries=0
    while ! grep -q '^kardimo-reader-sim: /dev/pts/' "$log" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$windows_sim_pid" 2>/dev/null; then
            echo "The simulator did not start:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.05
    done
    windows_sim_pty="$(sed -n 's/^kardimo-reader-sim: \(\/dev\/pts\/[0-9]*\).*/\1/p' "$log" | head -n 1)"
}

# A simulator that never answers: started, then stopped, so that its terminal stays open and silent.
windows_start_silent_sim() {
    windows_start_sim "$1" || return 1
    kill -STOP "$windows_sim_pid"
    windows_stopped_pids+=("$windows_sim_pid")
}

# Maps a COM port (such as COM5) onto a pseudo-terminal; takes effect at the next start of the wine server.
windows_map_port() {
    wine reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f >/dev/null 2>&1
}

windows_restart_server() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

windows_cleanup() {
    local pid
    if [ -n "$windows_prefix_made" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    for pid in "${windows_stopped_pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
    done
    for pid in "${windows_sim_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    windows_sim_pids=()
    windows_stopped_pids=()
    if [ -n "$windows_prefix_made" ]; then
        rm -rf "$windows_prefix_made"
        windows_prefix_made=""
    fi
}
