#!/usr/bin/env bash
# A user's everyday round with real keys: F11 and F12 grow an outline, F2
# renames a node, Ctrl+S saves it through the save dialog, Ctrl+N starts
# anew, Ctrl+O opens the file again, and closing with unsaved changes asks
# first. Usage: files.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/docs"
file="$E2E_TMP/docs/plan.txt"
unnamed="БезИмени.txt"

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_expect_title "$win" "Karmola-[$unnamed]"

# A root and a child under it, renamed in place.
e2e_keys "$win" F11 F12 F2
e2e_keys "$win" ctrl+a
e2e_type "Child one"
e2e_keys "$win" Return

# Save in the default document goes to the save dialog.
e2e_keys "$win" ctrl+s
e2e_answer_file_dialog "Сохранить|Save" "$file"
e2e_expect_title "$win" "Karmola-[$file]"
[[ -f "$file" ]] || e2e_fail "nothing was saved to $file"
cmp -s "$file" <(printf 'Новый узел\r\n\tChild one\r\n') ||
  e2e_fail "saved bytes: $(od -c "$file" | head -5)"

e2e_press ctrl+n
e2e_expect_title "$win" "Karmola-[$unnamed]"

e2e_press ctrl+o
e2e_answer_file_dialog "Открыть|Open" "$file"
e2e_expect_title "$win" "Karmola-[$file]"

# The keys reach the tree after the dialog, unaided: a new last root makes
# the document modified; closing asks, Esc cancels.
e2e_press F11
e2e_press alt+x
box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "closing a modified document asked nothing"
e2e_keys "$box" Escape
e2e_wait_gone "Подтверждение" 10 || e2e_fail "the question stayed open"
sleep 0.5
kill -0 "$E2E_PPID" 2>/dev/null || e2e_fail "the program ended after Cancel"

# Asked again, Enter takes the default "Да": the file is saved and the program ends.
e2e_keys "$win" alt+x
box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "the second close asked nothing"
e2e_keys "$box" Return
e2e_wait_exit 10 || e2e_fail "the program did not end after saving"
cmp -s "$file" <(printf 'Новый узел\r\n\tChild one\r\nНовый узел\r\n') ||
  e2e_fail "bytes after closing: $(od -c "$file" | head -5)"
echo "e2e_files: passed"
