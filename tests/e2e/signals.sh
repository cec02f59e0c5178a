#!/usr/bin/env bash
# Signals that end a program, as a desktop sends them: SIGTERM with nothing
# unsaved ends Karmola at once; with unsaved changes SIGTERM, SIGINT and
# SIGHUP each ask first, like the window's close box: Отмена keeps it
# running, Нет ends it with the file as it was, Да saves and ends it.
# Usage: signals.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
file="$HOME/plan.txt"
printf 'Plan\r\n' >"$file"
new=$'Новый узел\r\n'

# Opens the file through the open dialog, typed as a person does.
open_plan() {
  e2e_keys "$win" ctrl+o
  local dialog
  dialog=$(e2e_wait_window "Открыть" 10) || e2e_fail "no open dialog"
  sleep 0.5
  e2e_type_slowly "$file"
  e2e_press Return
  e2e_expect_title "$win" "Karmola-[$file]"
}

# Sends SIGNAL and expects the question, which the window manager shows over
# the main window.
expect_question() {
  local signal=$1 box
  kill "-$signal" "$E2E_PPID"
  box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "SIG$signal with unsaved changes asked nothing"
  e2e_expect_owner "$box" "$win" "the question after SIG$signal"
  echo "$box"
}

e2e_start_x

# Nothing unsaved: SIGTERM ends the program at once.
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
kill -TERM "$E2E_PPID"
e2e_wait_exit 5 || e2e_fail "SIGTERM did not end an unmodified document's program"

e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
open_plan
e2e_press F11

# SIGTERM: Отмена keeps the program and the change.
box=$(expect_question TERM)
e2e_keys "$box" Escape
e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the question"
sleep 0.5
kill -0 "$E2E_PPID" 2>/dev/null || e2e_fail "the program ended after Отмена"
# The keyboard is back in the tree.
e2e_press F11

# SIGINT: Нет ends it and the file stays as it was.
box=$(expect_question INT)
e2e_keys "$box" Tab Return
e2e_wait_exit 10 || e2e_fail "Нет after SIGINT did not end the program"
cmp -s "$file" <(printf 'Plan\r\n') || e2e_fail "Нет changed the file: $(od -c "$file" | head -3)"

# SIGHUP: Да saves, then the program ends.
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
open_plan
e2e_press F11
box=$(expect_question HUP)
e2e_keys "$box" Return
e2e_wait_exit 10 || e2e_fail "Да after SIGHUP did not end the program"
cmp -s "$file" <(printf 'Plan\r\n%s' "$new") || e2e_fail "saved bytes: $(od -c "$file" | head -3)"
echo "e2e_signals: passed"
