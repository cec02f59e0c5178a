#!/usr/bin/env bash
# The menus from the keyboard, as they look and open:
# - an entry under the keyboard is drawn highlighted, a disabled one too
#   ("Сохранить" in a document just opened): going down the Файл menu, the
#   rows that change from one picture to the next are two each time, the
#   entry left and the entry reached;
# - Alt, then "?" (typed with Shift) opens the "?" menu, where Alt and Right
#   three times and Down open it.
# Usage: menus.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
printf 'Узел\r\n' >"$E2E_TMP/plain.txt"

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_keys "$win" ctrl+o
e2e_answer_file_dialog "Открыть" "$E2E_TMP/plain.txt" 30
e2e_expect_title "$win" "Karmola-[$E2E_TMP/plain.txt]"
e2e_keys "$win"
xdotool mousemove 1020 760

# The hint line names the entry under the keyboard: once it has changed,
# the menu has taken the key and been drawn.
# then_hint KEY...: presses the keys and waits until the hint line changes.
then_hint() { e2e_hint_after "$win" "$*" e2e_press "$@"; }
menu_shot() { import -window "$(e2e_popups | head -n 1)" "$E2E_TMP/menu-$1.png"; }
# changed_height A B: how tall the part is in which the two pictures differ.
changed_height() {
  convert "$E2E_TMP/menu-$1.png" "$E2E_TMP/menu-$2.png" -compose difference -composite \
    -threshold 0 -trim -format '%h' info: 2>/dev/null
}

# The menu bar as it looks with no menu open and the keyboard off it.
bar_shot() { import -window "$win" -crop 200x20+0+0 +repage "$E2E_TMP/bar-$1.png"; }
bar_shot idle
bar_idle() { bar_shot now; cmp -s "$E2E_TMP/bar-idle.png" "$E2E_TMP/bar-now.png"; }
# out_of_menus: Esc closes the open menu, and once it is gone a second Esc
# takes the keyboard off the menu bar (sent at once, it would reach the
# menu as it closes, and leave the menu bar with the keyboard).
out_of_menus() {
  e2e_press Escape
  e2e_until 10 e2e_no_popup || e2e_fail "Esc left a menu open"
  e2e_press Escape
  e2e_until 10 bar_idle || e2e_fail "Esc left the menu bar with the keyboard"
}

# Файл (Alt, Down) opens on its first entry, "Новый"; the hint line names
# an entry the keyboard goes to.
e2e_menu 0
then_hint Down  # "Открыть"
then_hint Up  # "Новый"
menu_shot new
then_hint Down  # "Открыть"
menu_shot open
then_hint Down  # "Сохранить", disabled: nothing to save
menu_shot save
two_rows=$(changed_height new open)
changed=$(changed_height open save)
((changed >= two_rows - 2)) ||
  e2e_fail "the disabled entry under the keyboard looks as if it were not: $changed rows changed, not $two_rows"

# Out of the menus, then the "?" menu both ways.
out_of_menus
popup_left() { xwininfo -id "$(e2e_popups | head -n 1)" | sed -n 's/.*Absolute upper-left X: *//p'; }
e2e_menu 3
about_left=$(popup_left)
out_of_menus
e2e_press_alt
bar_taken() { ! bar_idle; }
e2e_until 10 bar_taken || e2e_fail "Alt did not give the menu bar the keyboard"
e2e_press question
e2e_wait_popup 20 || e2e_fail "Alt, then ? opened no menu"
[[ "$(popup_left)" == "$about_left" ]] ||
  e2e_fail "Alt, then ? opened the menu at $(popup_left), not the ? menu at $about_left"
out_of_menus
echo "e2e_menus: passed"
