#!/usr/bin/env bash
# Type-ahead with real keys: an outline opened through the Open dialog; a
# letter typed into the tree selects the next row whose label starts with
# it (a Latin one, then a Cyrillic capital for a small letter, round from
# the bottom), a key that starts no label leaves the selection, and each
# time F12 adds a subnode under the selected row, so that the saved bytes
# show where the selection went. Usage: typeahead.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/docs"
file="$E2E_TMP/docs/typeahead.txt"
printf 'Alpha\r\n\tapple\r\nбета\r\nGamma\r\n' >"$file"

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_open "$win" "$file"

saved_as() { [[ "$(cat "$file")" == "$1" ]]; }
new='Новый узел'

# Nothing selected: from the first row; apple is out of sight.
e2e_keys "$win" g F12 ctrl+s
e2e_until 10 saved_as "$(printf 'Alpha\r\n\tapple\r\nбета\r\nGamma\r\n\t%s\r\n' "$new")" ||
  e2e_fail "g then F12: $(od -c "$file" | head -8)"
# A letter starts a new search only once the type-ahead interval (Qt's
# keyboard input interval, 0.4 s) has passed since the last one reached the
# program. That was before the save, which the test saw: a person's pause
# from there is enough, however late the program came to the keys.
pause_between_searches() { sleep 0.5; }
# From the new node at the bottom, round to the top: Б finds бета.
pause_between_searches
e2e_keys "$win" Cyrillic_BE F12 ctrl+s
e2e_until 10 saved_as "$(printf 'Alpha\r\n\tapple\r\nбета\r\n\t%s\r\nGamma\r\n\t%s\r\n' "$new" "$new")" ||
  e2e_fail "Б then F12: $(od -c "$file" | head -8)"
# A key that starts no label: the new node under бета stays selected.
pause_between_searches
e2e_keys "$win" q F12 ctrl+s
e2e_until 10 saved_as "$(printf 'Alpha\r\n\tapple\r\nбета\r\n\t%s\r\n\t\t%s\r\nGamma\r\n\t%s\r\n' "$new" "$new" "$new")" ||
  e2e_fail "q then F12: $(od -c "$file" | head -8)"
e2e_keys "$win" alt+x
e2e_wait_exit 10 || e2e_fail "the program did not end"
echo "e2e_typeahead: passed"
