#!/usr/bin/env bash
# Runs a program (a Qt Test program, or the window benchmark) as it runs
# under a screen reader: on the xcb platform in a private X server with
# openbox, with the accessibility bus up and Qt's bridge to it active, so
# that QAccessible::isActive() holds and the program's accessibility events
# are sent. Usage: on-accessibility-bus.sh PROGRAM [ARGS...]
source "$(dirname "$0")/../e2e/lib.sh"
e2e_in_session_bus "$@"
e2e_start_x
e2e_start_accessibility_bus
export KARMOLA_ACCESSIBILITY_BUS=1
"$@"
