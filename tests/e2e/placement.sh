#!/usr/bin/env bash
# A message box stands in the middle of the screen with its frame, also when
# the window manager tells the frame only after the box has shown and been
# centred without one, and moves nothing: the box is centred again once the
# frame is known. Played here without a window manager, by setting the
# frame's property by hand, so that the order is always that one; the X
# server then puts the box exactly where the program asks, and the frame
# would be around it.
# Usage: placement.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"

# No window manager: the frame is told by hand below.
E2E_NO_WM=1 e2e_start_x
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_FRAME_EXTENTS
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
xdotool windowfocus --sync "$win"
# A node added ("Новый узел", the fifth tool button), so that Alt+X asks.
xdotool mousemove --window "$win" $((2 + 108 + 11)) 29 click 1 mousemove 1020 760
xdotool key alt+x
box=$(e2e_wait_window "Подтверждение" 5) || e2e_fail "Alt+X did not ask"

# position WIN: its top-left corner, "X Y".
position() { xwininfo -id "$1" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' '; }
read -r sw sh < <(xdotool getdisplaygeometry)
read -r _ _ w h <<<"$(e2e_outer_geometry "$box")"
at() { [[ "$(position "$box")" == "$1 $2 " ]]; }
expect_at() {
  e2e_until 20 at "$1" "$2" || e2e_fail "$3: the box is at $(position "$box"), not at $1 $2"
}
expect_at $(((sw - w) / 2)) $(((sh - h) / 2)) "centred without a frame"

left=1 right=1 top=20 bottom=1
xprop -id "$box" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS "$left,$right,$top,$bottom"
expect_at $(((sw - w - left - right) / 2 + left)) $(((sh - h - top - bottom) / 2 + top)) \
  "centred with its frame"
echo "e2e_placement: ok"
