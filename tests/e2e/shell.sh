#!/usr/bin/env bash
# The shell as a user meets it: the caption of a new document, a disabled
# shortcut doing nothing, the tooltip delay, a click on the "Новый узел" tool
# button, the context menu under the right button, and Alt+X asking first:
# Esc keeps the window, Tab to "Нет" and Enter closes it.
# Usage: shell.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
[[ "$(e2e_window_name "$win")" == "Karmola-[БезИмени.txt]" ]] ||
  e2e_fail "caption is '$(e2e_window_name "$win")'"

# An empty outline: Delete is disabled, so its shortcut asks nothing.
e2e_keys "$win" ctrl+Delete
sleep 0.5
e2e_wait_window "Подтверждение" 1 >/dev/null && e2e_fail "Ctrl+Del asked on an empty outline"

# The pointer rests on "Новый", which has no tooltip; moved straight onto
# "Открыть", it waits its half second before that one's tooltip shows.
xdotool mousemove --window "$win" $((2 + 11)) 29
sleep 1.2
[[ -z "$(e2e_popups)" ]] || e2e_fail "a tooltip showed on the button of Новый"
# The time is taken from before the pointer moves until the tooltip is
# seen, which can only be longer than the program's own delay.
moved=$(date +%s%N)
xdotool mousemove --window "$win" $((2 + 23 + 11)) 29
e2e_wait_popup 20 || e2e_fail "the tooltip of Открыть did not show"
waited=$((($(date +%s%N) - moved) / 1000000))
((waited >= 450)) || e2e_fail "the tooltip of Открыть showed after $waited ms, not after half a second"
xdotool mousemove 1020 760
e2e_expect_no_popup "the pointer left the tool bar"

# The "Новый узел" button: the fifth button, after a separator and Print.
xdotool mousemove --window "$win" $((2 + 108 + 11)) 29 click 1
sleep 0.5

# A right-button release over the tree opens its context menu at the
# pointer; its fourth item deletes the selected node, which asks first.
xdotool mousemove --window "$win" 200 200 click 3
sleep 0.6
xdotool key --delay 80 Down Down Down Down Return
box=$(e2e_wait_window "Подтверждение" 5) || e2e_fail "Удалить from the context menu asked nothing"
e2e_keys "$box" Escape
e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the delete question"

# The outline changed, so Alt+X asks first.
e2e_keys "$win" alt+x
box=$(e2e_wait_window "Подтверждение" 5) || e2e_fail "Alt+X did not ask after the button added a node"
# The box stands in the middle of the screen.
centred=""
for _ in $(seq 100); do
  read -r X Y WIDTH HEIGHT <<<"$(e2e_outer_geometry "$box")"
  read -r sw sh < <(xdotool getdisplaygeometry)
  cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
  if ((cx - sw / 2 <= 2 && sw / 2 - cx <= 2 && cy - sh / 2 <= 2 && sh / 2 - cy <= 2)); then
    centred=yes
    break
  fi
  sleep 0.1
done
[[ -n "$centred" ]] || e2e_fail "the confirmation box is at $X,$Y (${WIDTH}x$HEIGHT), not centred"
e2e_keys "$box" Escape
e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the confirmation box"
sleep 0.3
kill -0 "$E2E_PPID" || e2e_fail "Esc (Отмена) closed the program"

# Again, now Tab to "Нет" and Enter: the focused button answers, the
# program ends without saving.
e2e_keys "$win" alt+x
box=$(e2e_wait_window "Подтверждение" 5) || e2e_fail "Alt+X did not ask the second time"
e2e_keys "$box" Tab Return
e2e_wait_exit 10 || e2e_fail "Tab and Enter on the confirmation box did not close the program"
echo "e2e_shell: ok"
