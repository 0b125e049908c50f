#!/usr/bin/env bash
# Cross-builds the Windows program KardimoPN512Win.exe with mingw-w64 against a Qt for mingw and
# deploys it with its libraries and plugins in one folder, build-win/KardimoPN512Win/, ready to copy to a
# Windows machine.
#
#   scripts/build-windows.sh [--tests]
#
# The Qt for mingw: the prefix in KARDIMO_QT_MINGW when it is set; else the one cached in
# ${XDG_CACHE_HOME:-~/.cache}/kardimo/qt6-mingw-6.4.2; else it is built there from Debian's own source
# package of Qt 6.4.2 base (about 25 minutes on 8 cores, once). --tests also builds the Windows tests
# (into build-win/bin). Installs what is missing (Debian 12, apt-get).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
KARDIMO_ROOT="$root"
source "$root/scripts/windows-env.sh"

with_tests=0
for argument in "$@"; do
    case "$argument" in
        --tests) with_tests=1 ;;
        *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
    esac
done

"$root/scripts/install-deps.sh"
windows_install_deps

cache="${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/kardimo/qt6-mingw-6.4.2"

# Builds Qt base from the source package of the host's Debian (the archive of its own package lists) into
# the cache, with the options the Windows platform plugin needs.
build_qt() {
    echo "Building Qt for mingw into $cache (once; about 25 minutes on 8 cores)"
    windows_install_deps dpkg-dev xz-utils
    local work
    work="$(mktemp -d "${TMPDIR:-/tmp}/kardimo-qt.XXXXXX")"
    mkdir -p "$work/sources" "$work/lists/partial"
    # Source lines beside the host's binary ones, in a private list that leaves the system's alone.
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$work/sources/$(basename "$file")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/sources/host.list"
    fi
    local apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources"
               -o Dir::State::Lists="$work/lists")
    apt-get "${apt[@]}" update -q
    (cd "$work" && apt-get "${apt[@]}" source -q qt6-base=6.4.2+dfsg-10 || apt-get "${apt[@]}" source -q qt6-base)
    local source
    source="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
    cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" -DCMAKE_INSTALL_PREFIX="$cache" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no \
        -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
        -DFEATURE_tabletevent=OFF
    cmake --build "$work/build" -j "$(nproc)"
    cmake --install "$work/build"
    rm -rf "$work"
}

if [ -n "${KARDIMO_QT_MINGW:-}" ]; then
    qt="$KARDIMO_QT_MINGW"
else
    qt="$cache"
    [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || build_qt
fi
if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "No Qt for mingw in $qt" >&2
    exit 1
fi
qt="$(cd "$qt" && pwd)"

build="$root/build-win"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" -DCMAKE_FIND_ROOT_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
if [ "$with_tests" = 1 ]; then
    cmake --build "$build" -j "$(nproc)"
else
    cmake --build "$build" -j "$(nproc)" --target KardimoPN512Win
fi

# The folder to copy to Windows: the program, the Qt and mingw runtime libraries, the plugins, Qt's Czech
# translations.
deploy="$build/KardimoPN512Win"
rm -rf "$deploy"
mkdir -p "$deploy"
bin="$build/bin"
cp "$bin/KardimoPN512Win.exe" "$bin/Qt6Core.dll" "$bin/Qt6Gui.dll" "$bin/Qt6Widgets.dll" \
   "$bin/libstdc++-6.dll" "$bin/libgcc_s_seh-1.dll" "$bin/libwinpthread-1.dll" "$deploy/"
# The display controls, a library of their own that the program loads.
cp "$bin/libkardimo_controls.dll" "$deploy/"
for folder in platforms styles imageformats translations; do
    if [ -d "$bin/$folder" ]; then
        cp -r "$bin/$folder" "$deploy/"
    fi
done
rm -f "$deploy/platforms/qoffscreen.dll" "$deploy/platforms/qminimal.dll"
# The help pages, which the program opens from its folder (KardimoPN512\*.html).
cp -r "$root/help/KardimoPN512" "$deploy/"
find "$deploy" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
echo "The Windows program: $deploy/KardimoPN512Win.exe"
