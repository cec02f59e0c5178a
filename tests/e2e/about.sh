#!/usr/bin/env bash
# The About box and the read-me command with real keys and clicks: Esc leaves
# the box open, Enter closes it, a click on OK closes it too; the read-me
# command hands readme.txt from the program's folder to the desktop's opener
# and does not wait for it (the stand-in opener here takes half a minute).
# Usage: about.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$(readlink -f "$1")

export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/bin"
opened="$E2E_TMP/opened"
cat >"$E2E_TMP/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$@" >"$opened"
sleep 30
OPENER
chmod +x "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"
about_title="О программе"

# The "?" menu is the fourth of the menu bar; Karmola is its first entry and
# the About command its last.
run_about() {
  e2e_keys "$win"
  e2e_menu 3 Up Return
  box=$(e2e_wait_window "^$about_title\$" 5) || e2e_fail "the About box did not open"
}

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 5)

run_about
e2e_keys "$box" Escape
sleep 0.5
xdotool search --onlyvisible --name "^$about_title\$" >/dev/null || e2e_fail "Esc closed the About box"
e2e_keys "$box" Return
e2e_wait_gone "^$about_title\$" 5 || e2e_fail "Enter did not close the About box"

run_about
# OKButton is at 111, 92 and 75 x 23 in the box.
xdotool mousemove --window "$box" 148 103 click 1
e2e_wait_gone "^$about_title\$" 5 || e2e_fail "OK did not close the About box"

e2e_keys "$win"
e2e_menu 3 Return
for _ in $(seq 50); do [[ -s "$opened" ]] && break; sleep 0.1; done
[[ -s "$opened" ]] || e2e_fail "the read-me was not handed to the desktop"
want="file://$(dirname "$program")/readme.txt"
[[ "$(cat "$opened")" == "$want" ]] || e2e_fail "opener got '$(cat "$opened")', expected '$want'"

# The opener is still running; the program takes commands all the same.
run_about
e2e_keys "$box" Return
e2e_wait_gone "^$about_title\$" 5 || e2e_fail "the About box did not close after the read-me"
echo "PASS"
