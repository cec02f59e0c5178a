#!/usr/bin/env bash
# What a screen reader reads of the whole program over the real accessibility
# bus (AT-SPI): the tool buttons and the status bar, the outline after an
# Open, the in-place editor of a rename, the saved state, a menu of the menu
# bar and the context menu with their entries, the confirmation box, the
# lower-level node dialog and the About box; and that the reader's focus
# follows the keyboard's into each and back to the tree. Real keys go to the
# program; a client of AT-SPI (accessible-shell.py, pyatspi) reads. The
# same on a Wayland desktop, natively (E2E_SESSION=wayland).
# Usage: accessible-shell.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
e2e_in_session_bus "$@"
program=$1
reader_py="$(dirname "$0")/accessible-shell.py"

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/docs"
file="$E2E_TMP/docs/plans.txt"
printf 'Планы\r\n\tРабота\r\n\tДом\r\nПокупки\r\n' >"$file"

e2e_need_reader
e2e_start_accessibility_bus
e2e_start_x

# The reader listens from the start; it is stopped before the bus is.
log="$E2E_TMP/focus.log"
: >"$log"
timeout 300 /usr/bin/python3 "$reader_py" listen "$log" &
listener=$!
trap 'kill "$listener" 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 50); do grep -q '^ready' "$log" && break; sleep 0.1; done
grep -q '^ready' "$log" || e2e_fail "the reader did not start listening"

reader() { /usr/bin/python3 "$reader_py" read "$@" || e2e_fail "what the reader reads: $*"; }
mark() { mark=$(wc -l <"$log"); }
# focus ROLE NAME [TEXT]: the reader's focus went to it since the last mark.
focus() { /usr/bin/python3 "$reader_py" focus "$log" "$mark" "$@" || e2e_fail "focus: $*"; }
# typed TEXT: the reader was told the edited field reads TEXT since the mark.
typed() { /usr/bin/python3 "$reader_py" typed "$log" "$mark" "$1" || e2e_fail "typed: $*"; }

e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
reader shell

# Open: through the Open dialog, typed as a person does. Back in the tree
# the reader is on the selected node.
mark
e2e_open "$win" "$file"
focus "table cell" "Планы"
reader tree "Планы:1" "Покупки:1"

mark
e2e_keys "$win" Right Down
focus "table cell" "Работа"
reader tree "Планы:1" "Работа:2" "Дом:2" "Покупки:1"

# F2: the editor takes the focus with the node's text; the open edit counts
# as a change. The typed text replaces the selected one (Latin letters:
# xdotool types a letter missing from the keyboard map by remapping a key,
# and under load the first such letter can be lost). Enter takes it and
# gives the tree the focus back, on the renamed node.
mark
e2e_keys "$win" F2
focus "text" "Текст узла" "Работа"
reader status "Изменен"
mark
e2e_type_slowly "Office"
typed "Office"
mark
e2e_press Return
focus "table cell" "Office"
reader tree "Планы:1" "Office:2" "Дом:2" "Покупки:1"

# Ctrl+S saves under the file's own name: the panel's mark goes.
e2e_keys "$win" ctrl+s
reader status ""
grep -q $'\tOffice\r' "$file" || e2e_fail "the rename did not reach the file"

# The "Файл" menu from the keyboard: Alt, then Down opens it; Esc closes it
# and leaves the menu bar on "Файл", a second Esc leaves that for the tree.
# Each key waits until the reader has heard what the one before did: a key
# pressed while a menu is still opening or closing reaches another window,
# for a person as for a test.
mark
e2e_press_alt
focus "menu item" "Файл"
e2e_open_popup Down || e2e_fail "Down opened no menu"
reader file-menu
mark
e2e_press Escape
focus "menu item" "Файл"
e2e_expect_no_popup "Esc closed the menu"
mark
e2e_press Escape
focus "table cell" "Office"

# The context menu from its key, Down onto its first entry, Esc back.
mark
e2e_keys "$win"
e2e_open_popup Menu || e2e_fail "the Menu key opened no menu"
e2e_press Down
focus "menu item" "Новый узел"
/usr/bin/python3 "$reader_py" menu "$log" "$mark" "Действия с узлом" "Новый узел" "Новый подузел" \
  "Переименовать" "Удалить" "Вверх" "Вниз" "На уровень вверх" "На уровень вниз" ||
  e2e_fail "the context menu as the reader finds it"
mark
e2e_press Escape
focus "table cell" "Office"

# Ctrl+Del asks first: the reader is on the default answer; Esc keeps the
# node and the reader is back on it.
mark
e2e_keys "$win" ctrl+Delete
e2e_wait_window "Подтверждение" 5 >/dev/null || e2e_fail "Ctrl+Del asked nothing"
focus "push button" "Да"
reader confirmation
mark
e2e_press Escape
e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the question"
focus "table cell" "Office"

# "На уровень вниз" from the "Правка" menu on Дом opens the lower-level
# node dialog with the node before it; Down chooses it, Esc leaves it all.
e2e_keys "$win" Down
mark
e2e_press_alt
e2e_press Right
focus "menu item" "Правка"
e2e_open_popup Down || e2e_fail "Down opened no menu"
e2e_press Up Return
e2e_wait_window "Выбор узла нижнего уровня" 5 >/dev/null || e2e_fail "no lower-level node dialog"
focus "list" "Узлы"
reader select-node "Office"
mark
e2e_press Down
focus "list item" "Office"
mark
e2e_press Escape
e2e_wait_gone "Выбор узла нижнего уровня" 5 || e2e_fail "Esc did not close the dialog"
focus "table cell" "Дом"

# The About box from the "?" menu: its labels, picture and OK; Enter closes.
mark
e2e_press_alt
e2e_press Right Right Right
focus "menu item" "?"
e2e_open_popup Down || e2e_fail "Down opened no menu"
e2e_press Up Return
e2e_wait_window "О программе" 5 >/dev/null || e2e_fail "no About box"
focus "push button" "OK"
reader about
mark
e2e_press Return
e2e_wait_gone "О программе" 5 || e2e_fail "Enter did not close the About box"
focus "table cell" "Дом"
echo "e2e_accessible_shell: passed"
