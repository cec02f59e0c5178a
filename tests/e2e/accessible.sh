#!/usr/bin/env bash
# What a screen reader reads of the tree, over the real accessibility bus:
# the program opens an outline through its Open dialog, and a client of
# AT-SPI (pyatspi) reads the tree's items, their levels, expanded states and
# the selection while the arrow keys open nodes and move down, and follows
# the focus events. Usage: accessible.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
e2e_in_session_bus "$@"
program=$1

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/docs"
file="$E2E_TMP/docs/plans.txt"
printf 'Планы\r\n\tРабота\r\n\t\tОтчёт\r\n\tДом\r\nПокупки\r\n' >"$file"

e2e_need_reader
e2e_start_accessibility_bus
e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)

e2e_open "$win" "$file"

/usr/bin/python3 "$(dirname "$0")/accessible-tree.py" "$win" || e2e_fail "the reader's view of the tree"
echo "e2e_accessible: passed"
