#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, only where it is missing.
set -euo pipefail

# qt6-translations-l10n: Qt's own Czech texts for the standard dialogs and buttons; libqt6opengl6-dev: wanted
# by the CMake packages of Designer and UiTools, which the designer plugin's test uses.
# libxkbcommon-dev: looked for by the CMake package of Qt Gui (without it every configuration reports it
# missing). xvfb: the display that an end-to-end test takes away from the running program. libsm-dev
# (with libice-dev): the session manager from which an end-to-end test logs the running program out.
# qt6-base-private-dev: Qt's platform interface, with which the accessibility test turns accessibility on.
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libgl1-mesa-dev
          libqt6opengl6-dev qt6-translations-l10n libxkbcommon-dev qt6-base-private-dev util-linux xvfb
          libsm-dev)
"$(dirname "$0")/install-packages.sh" "${packages[@]}"
