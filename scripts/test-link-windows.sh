#!/usr/bin/env bash
# The device link built for Windows, run under wine against the reader simulator through a mapped COM
# port: cross-builds the link's console test (into build-win-link/), starts a simulator and a silent one,
# maps COM5 and COM6 onto them in a fresh wine prefix and runs the test. Installs mingw and wine when
# missing. Exit code: the test's (0 when every exchange passed).
set -euo pipefail
KARDIMO_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$KARDIMO_ROOT/scripts/windows-env.sh"
trap windows_cleanup EXIT

windows_install_deps

build="$KARDIMO_ROOT/build-win-link"
cmake -S "$KARDIMO_ROOT" -B "$build" -G Ninja -DKARDIMO_LINK_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$KARDIMO_ROOT/cmake/mingw-w64-posix.cmake" >/dev/null
cmake --build "$build" --target kardimo_link_console_test

work="$(mktemp -d "${TMPDIR:-/tmp}/kardimo-link.XXXXXX")"
trap 'windows_cleanup; rm -rf "$work"' EXIT

# A FLASH image of random bytes with the password in its place (bytes 392..407, zero-filled).
password="heslo"
version="1.3.2016"
{
    head -c 392 /dev/urandom
    printf '%s' "$password"
    head -c $((16 - ${#password})) /dev/zero
    head -c 72 /dev/urandom
} >"$work/flash.bin"

windows_make_prefix
windows_start_sim "$work/sim.log" --flash "$work/flash.bin" --password "$password" --version "$version"
windows_map_port COM5 "$windows_sim_pty"
windows_start_silent_sim "$work/silent.log"
windows_map_port COM6 "$windows_sim_pty"
windows_restart_server

cd "$work"
wine "$build/tests/windows/kardimo_link_console_test.exe" COM5 COM6 COM9 "$version" "$password" flash.bin
