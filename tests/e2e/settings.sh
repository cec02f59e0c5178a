#!/usr/bin/env bash
# The program keeps nothing between runs but the outlines the user saves. A
# session through Qt's standard dialogs (Open, Save As typed at a person's
# pace, Font with another face, Background with a custom colour) and Alt+X
# leaves the home folder as it found it, but for the saved file, byte for
# byte: with XDG_CONFIG_HOME unset, with it inside the home folder, and with
# a QtProject.conf that another Qt program left in ~/.config, which stays
# unchanged and is not read: the Open dialog starts in the working folder,
# not in the one the file names. Nothing is written to stderr.
# The run is inside a session bus, as on a desktop: without one, the first
# Qt program on the display starts a bus of its own and leaves its address in
# ~/.dbus, which is the D-Bus library's doing, not the program's.
# Usage: settings.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
e2e_in_session_bus "$@"
program=$(realpath "$1")

export HOME="$E2E_TMP/home"
docs="$E2E_TMP/docs"
elsewhere="$E2E_TMP/elsewhere"
mkdir -p "$HOME" "$docs" "$elsewhere"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
# Qt's runtime folder exists, so Qt has nothing to say about it.
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf 'в docs\r\n' >"$docs/plan.txt"
printf 'в elsewhere\r\n' >"$elsewhere/plan.txt"
saved="$HOME/saved.txt"
new=$'Новый узел\r\n'

# Every file and folder under the home folder with its bytes' checksum.
home_state() {
  (cd "$HOME" && find . -mindepth 1 -printf '%y %p\n' | sort | while read -r type path; do
    if [[ $type == f ]]; then echo "$path $(sha256sum <"$path" | cut -c1-64)"; else echo "$path $type"; fi
  done)
}

# A command of the "Вид" menu from the keyboard: Alt, Right twice, Down to
# open it, then KEYS to the item and Enter.
view_command() {
  e2e_menu 2 "$@" Return
}

# One run of the program in the docs folder, through every dialog, to Alt+X.
session() {
  local what=$1 win dialog before after want
  before=$(home_state)
  cd "$docs"
  e2e_start_program "$program"
  cd - >/dev/null
  win=$(e2e_wait_window "Karmola-" 10)

  # Open: a name without a folder is in the folder the dialog starts in.
  e2e_keys "$win" ctrl+o
  e2e_answer_file_dialog "Открыть" "plan.txt"
  e2e_expect_title "$win" "Karmola-[$docs/plan.txt]"

  # Save As of a new document: Ctrl+S asks for the name.
  e2e_press ctrl+n F11 ctrl+s
  e2e_answer_file_dialog "Сохранить как" "$saved"
  e2e_expect_title "$win" "Karmola-[$saved]"

  # Font: Down in the face field picks the next face; Enter is OK.
  view_command Down Down
  dialog=$(e2e_wait_window "^Шрифт$" 10) || e2e_fail "$what: the font dialog did not open"
  sleep 0.5
  e2e_keys "$dialog" Down Return
  e2e_wait_gone "^Шрифт$" 10 || e2e_fail "$what: the font dialog stayed open"

  # Background: a colour typed into the HTML field, added to the custom
  # colours with "Добавить к пользовательским цветам", then OK.
  view_command Up
  dialog=$(e2e_wait_window "Выбор цвета" 10) || e2e_fail "$what: the colour dialog did not open"
  sleep 0.5
  e2e_keys "$dialog" alt+h ctrl+a
  e2e_type "#208040"
  e2e_press alt+Cyrillic_de alt+h Return
  e2e_wait_gone "Выбор цвета" 10 || e2e_fail "$what: the colour dialog stayed open"

  # Saved: Alt+X ends the program without a question.
  e2e_press alt+x
  e2e_wait_exit 10 || e2e_fail "$what: the program did not end"
  [[ -s "$E2E_TMP/program.log" ]] && e2e_fail "$what: the program wrote: $(cat "$E2E_TMP/program.log")"
  cmp -s "$saved" <(printf '%s' "$new") || e2e_fail "$what: saved bytes: $(od -c "$saved" | head -4)"
  after=$(home_state)
  want=$(printf '%s\n./saved.txt %s\n' "$before" "$(sha256sum <"$saved" | cut -c1-64)" |
    sed '/^$/d' | sort)
  [[ "$after" == "$want" ]] || e2e_fail "$what: the home folder before:
$before
and after:
$after"
  rm "$saved"
}

# The window manager keeps its own things in a home folder of its own.
mkdir -p "$E2E_TMP/wm-home"
HOME="$E2E_TMP/wm-home" e2e_start_x

session "a fresh home folder"

export XDG_CONFIG_HOME="$HOME/config"
session "XDG_CONFIG_HOME inside the home folder"
unset XDG_CONFIG_HOME

# Another Qt program's file dialog was last in the other folder, and its
# colour dialog has custom colours.
mkdir -p "$HOME/.config"
cat >"$HOME/.config/QtProject.conf" <<EOF
[FileDialog]
history=file://$elsewhere
lastVisited=file://$elsewhere
qtVersion=6.4.2
viewMode=List

[Qt]
customColors\\0=4294901760
EOF
cp "$HOME/.config/QtProject.conf" "$E2E_TMP/QtProject.conf"
session "another program's QtProject.conf"
cmp -s "$HOME/.config/QtProject.conf" "$E2E_TMP/QtProject.conf" ||
  e2e_fail "QtProject.conf changed: $(diff "$E2E_TMP/QtProject.conf" "$HOME/.config/QtProject.conf")"
echo "e2e_settings: passed"
