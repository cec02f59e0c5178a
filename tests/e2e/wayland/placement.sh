#!/usr/bin/env bash
# Under Wayland the compositor places the program's windows: the node
# dialog, a message box and the About box, which on X stand where the
# program puts them, are left to it. Each of them is shown, takes the
# keyboard, tells the compositor that it belongs to the main window (its
# xdg_toplevel's parent, as the compositor's protocol log records it) and
# gives the keyboard back when it closes; the node dialog keeps its form's
# outer size with the frame Qt draws around it. Nothing of Qt's Wayland
# plugin is written to stderr.
# Usage: placement.sh PATH-TO-KARMOLA
source "$(dirname "$0")/../lib.sh"
program=$1
[[ "$E2E_SESSION" == wayland ]] || e2e_fail "placement.sh is for the native Wayland session"

export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
file="$HOME/roots.txt"
printf 'Первый\r\nВторой\r\n' >"$file"

e2e_start_x
# Every request of the program as the compositor takes it.
proto="$E2E_TMP/proto.log"
weston-debug proto -o "$proto" &
e2e_proto_logging() { [[ -s "$proto" ]]; }
e2e_until 10 e2e_proto_logging || e2e_fail "weston-debug logs nothing"
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_open "$win" "$file"

# owner TITLE: the title of the window that the last top-level titled TITLE
# was made the child of, from the protocol log (object ids are reused once
# a window is gone, so the log is read in its order).
owner() {
  awk -v want="$1" '
    match($0, /xdg_toplevel@[0-9]+\.destroy\(/) {
      id = substr($0, RSTART, RLENGTH); sub(/\..*/, "", id); delete parent[id]
    }
    match($0, /xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)/) {
      s = substr($0, RSTART, RLENGTH); split(s, p, /[.()]/); parent[p[1]] = p[3]
    }
    match($0, /xdg_toplevel@[0-9]+\.set_title\(".*"\)/) {
      s = substr($0, RSTART, RLENGTH); id = s; sub(/\..*/, "", id)
      t = s; sub(/^[^"]*"/, "", t); sub(/"\)$/, "", t); title[id] = t
      if (t == want) found = (id in parent) ? title[parent[id]] : "(none)"
    }
    END { print found }' "$proto"
}
e2e_owned_by_main() { [[ "$(owner "$1")" == Karmola-* ]]; }

# shown TITLE REGEX: the window is up, has the keyboard and belongs to the
# main window; the compositor's place for it is printed.
shown() {
  local title=$1 dialog
  dialog=$(e2e_wait_window "$2" 10) || e2e_fail "no '$title' window"
  e2e_keys "$dialog"
  e2e_until 10 e2e_owned_by_main "$title" ||
    e2e_fail "'$title' does not belong to the main window (its parent: '$(owner "$title")')"
  echo "$title: $(wlinput windows | grep -F "'$title'" | cut -f2)"
}
# closed REGEX: the window is gone, no popup is left and the main window
# has the keyboard again.
closed() {
  e2e_wait_gone "$1" 10 || e2e_fail "'$1' stayed open"
  e2e_expect_no_popup "'$1'"
  e2e_keys "$win"
}

# --- The lower-level node dialog, for the second root: the form's outer
# size, 401 x 233, with Qt's frame inside it. ---
e2e_keys "$win" End
e2e_menu 1 Up Return
shown "Выбор узла нижнего уровня" "^Выбор узла нижнего уровня$"
size=$(wlinput windows | grep -F "'Выбор узла нижнего уровня'" | cut -f2 | cut -d' ' -f3,4)
[[ "$size" == "401 233" ]] || e2e_fail "the node dialog is $size, not 401 233"
e2e_press Escape
closed "^Выбор узла нижнего уровня$"

# --- The delete question, a message box. ---
e2e_press ctrl+Delete
shown "Подтверждение" "^Подтверждение$"
e2e_press Escape
closed "^Подтверждение$"

# --- The About box, closed by the compositor's close request. ---
e2e_menu 3 Up Return
shown "О программе" "^О программе$"
e2e_click_close_box "О программе"
closed "^О программе$"

# The document is as it was: Esc answered the question.
cmp -s "$file" <(printf 'Первый\r\nВторой\r\n') || e2e_fail "the file changed: $(od -c "$file" | head -3)"
if grep -E -i 'qt\.qpa|wayland' "$E2E_TMP/program.log" >&2; then
  e2e_fail "Qt's Wayland plugin wrote the lines above"
fi
echo "e2e_wayland_placement: ok"
