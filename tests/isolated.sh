#!/usr/bin/env bash
# Runs a test program apart from the machine's own settings and services,
# so that what it sees is only what it sets up: a fresh, empty home folder
# with XDG folders of its own, no session bus (a test that needs one starts
# its own), no printers (a test that prints starts its own CUPS server), and
# no user or system print options. The folder is removed afterwards.
# Usage: isolated.sh PROGRAM [ARGS...]
set -uo pipefail
root=$(mktemp -d "${TMPDIR:-/tmp}/karmola-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/cups"
mkdir -m 0700 "$root/runtime"

export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$root/runtime"
# Only what installed packages put there.
export XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share
# A bus address that leads nowhere: no test reaches the desktop's bus, and
# none makes the D-Bus library start one of its own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus"
unset DBUS_SYSTEM_BUS_ADDRESS
# The print system's client reads its server and default printer from here
# and from the environment: a socket nobody listens on, and nothing else.
export CUPS_SERVER="$root/no-cups.sock" CUPS_SERVERROOT="$root/cups"
unset PRINTER LPDEST CUPS_USER CUPS_ENCRYPTION
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
unset QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_PLUGIN_PATH

"$@"
