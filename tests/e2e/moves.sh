#!/usr/bin/env bash
# A level down with real keys: three roots made with F11 and named with F2,
# the last one moved under the second through the lower-level node dialog
# (Enter does nothing while no line is chosen, Down Down and Enter choose the
# second line), the outline saved and its bytes checked; then the dialog
# opened on a node without siblings and left with Escape, nothing changed.
# Usage: moves.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/docs"
file="$E2E_TMP/docs/moves.txt"
dialog_title="Выбор узла нижнего уровня"

new_root() {
  e2e_keys "$win" F11 F2
  e2e_keys "$win" ctrl+a
  e2e_type "$1"
  e2e_keys "$win" Return
}

# "На уровень вниз" from the main menu "Правка" with the keyboard: the menu
# bar's second menu, its ninth entry (separators are passed over).
level_down() {
  e2e_keys "$win"
  e2e_menu 1 Up Return
}

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)

new_root Alpha
new_root Beta
new_root Gamma

level_down
dlg=$(e2e_wait_window "$dialog_title" 10) || e2e_fail "the dialog did not open"
# The form's place and size are those of the window's outer rectangle, the
# window manager's frame included: 401 x 233 at 192, 107, once framed.
framed_at() { [[ "$(e2e_outer_geometry "$dlg")" == "$1" ]]; }
e2e_until 20 framed_at "192 107 401 233" ||
  e2e_fail "dialog frame geometry: $(e2e_outer_geometry "$dlg")"
# OK is disabled while no line is chosen: Enter leaves the dialog open.
e2e_keys "$dlg" Return
sleep 0.5
xdotool search --onlyvisible --name "$dialog_title" >/dev/null || e2e_fail "Enter closed the dialog without a chosen line"
e2e_keys "$dlg" Down Down Return
e2e_wait_gone "$dialog_title" 10 || e2e_fail "OK did not close the dialog"

e2e_keys "$win" ctrl+s
save=$(e2e_wait_window "Save As|Сохранить" 10) || e2e_fail "no save dialog"
sleep 0.5
e2e_keys "$save" ctrl+a
e2e_type "$file"
e2e_keys "$save" Return
e2e_wait_gone "Save As|Сохранить" 10 || e2e_fail "the save dialog stayed open"
e2e_expect_title "$win" "Karmola-[$file]"
expected=$(printf 'Alpha\r\nBeta\r\n\tGamma\r\n')
[[ "$(cat "$file")" == "$expected" ]] || e2e_fail "saved bytes: $(od -c "$file" | head -5)"

# Gamma, still selected, has no siblings now: an empty list, Escape cancels.
level_down
dlg=$(e2e_wait_window "$dialog_title" 10) || e2e_fail "the dialog did not open again"
e2e_keys "$dlg" Down Return
sleep 0.5
xdotool search --onlyvisible --name "$dialog_title" >/dev/null || e2e_fail "Enter closed the empty dialog"
e2e_keys "$dlg" Escape
e2e_wait_gone "$dialog_title" 10 || e2e_fail "Escape did not close the dialog"
# Not modified: the program ends without asking.
e2e_keys "$win" alt+x
e2e_wait_exit 10 || e2e_fail "the program asked before ending: the cancelled dialog changed something"
echo "e2e_moves: passed"
