#!/usr/bin/env bash
# A desktop session through every window of the program, under a window
# manager, with paths typed at a person's pace while the completion list
# shows. Save As writes exactly the typed file although the list offers
# another one; Open opens exactly the named file, double quotes and all.
# After each window closes, however it was closed (Enter, Esc, its close
# box, a button, Alt+F4), no popup of it is left on screen and the next keys,
# sent to whatever has the keyboard, reach the tree: F11 adds a node and
# Ctrl+S writes it, which the file on disk shows byte for byte. Message boxes
# belong to the window that asked. Deleting the selected node selects the
# next one, so two Ctrl+Del in a row delete two nodes.
# Usage: dialogs.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
# The folder of the Save As fault holds the two files alone.
docs="$E2E_TMP/docs"
quoted="$HOME/quoted"
mkdir -p "$HOME" "$docs" "$quoted"
printf 'old a\r\n' >"$docs/a.txt"
printf 'old copy\r\n' >"$docs/a-copy.txt"
printf 'quoted\r\n' >"$quoted/a b \"d\".txt"
printf 'just d\r\n' >"$quoted/d.txt"
new=$'Новый узел\r\n'

# expect_file FILE BYTES: FILE holds exactly BYTES (waits a moment for a save).
expect_file() {
  local file=$1 want=$2
  for _ in $(seq 30); do
    [[ -f "$file" ]] && cmp -s "$file" <(printf '%s' "$want") && return 0
    sleep 0.1
  done
  e2e_fail "$file holds $(od -c "$file" 2>/dev/null | head -4), expected $(printf '%s' "$want" | od -c | head -4)"
}

# The document now open and what it holds on disk.
current=""
content=""
# After a window has closed: nothing of it on screen, and F11 and Ctrl+S,
# pressed wherever the keyboard is now, add a last root and save it.
after() {
  local what=$1
  e2e_wait_gone "$2" 10 || e2e_fail "$what left its window open"
  e2e_expect_no_popup "$what"
  sleep 0.3
  e2e_press F11 ctrl+s
  content+=$new
  expect_file "$current" "$content"
}

# A file dialog: the name field cleared, TEXT typed a key at a time; with
# WAIT_LIST the completion list must show before REST is typed.
type_into_file_dialog() {
  local title=$1 text=$2 rest=${3:-} dialog
  dialog=$(e2e_wait_window "$title" 10) || e2e_fail "no '$title' dialog"
  sleep 0.5
  e2e_keys "$dialog" ctrl+a BackSpace
  e2e_type_slowly "$text"
  if [[ -n "$rest" ]]; then
    e2e_wait_popup 5 || e2e_fail "no completion list in '$title' after '$text'"
    e2e_type_slowly "$rest"
  fi
  e2e_press Return
}

# A command of the "Вид" or "?" menu from the keyboard: ALT, then RIGHTS
# times Right to the menu, Down to open it, then KEYS to the item and Enter.
menu_command() {
  local rights=$1; shift
  e2e_menu "$rights" "$@" Return
}

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)

# --- Save As: the completion list offers a-copy.txt after "a-cop", and a.txt
# stays what it was. ---
e2e_keys "$win" F11 ctrl+s
type_into_file_dialog "Сохранить как" "$docs/a-cop" "y"
current="$docs/a-copy.txt"
content=$new
e2e_expect_title "$win" "Karmola-[$current]"
expect_file "$current" "$content"
expect_file "$docs/a.txt" $'old a\r\n'
after "Save As" "Сохранить как"

# --- Open: "a" completes to both files; ".txt" names a.txt. ---
e2e_press ctrl+o
type_into_file_dialog "Открыть" "$docs/a" ".txt"
current="$docs/a.txt"
content=$'old a\r\n'
e2e_expect_title "$win" "Karmola-[$current]"
after "Open" "Открыть"
expect_file "$docs/a-copy.txt" "$new$new"

# --- Open of a name with double quotes: one name, not a list. ---
e2e_press ctrl+o
type_into_file_dialog "Открыть" "$quoted/a b \"d\".txt"
current="$quoted/a b \"d\".txt"
content=$'quoted\r\n'
e2e_expect_title "$win" "Karmola-[$current]"
after "Open of a quoted name" "Открыть"
expect_file "$quoted/d.txt" $'just d\r\n'

# --- Font: Enter in the face field is the dialog's OK; then its close box. ---
menu_command 2 Down Down
font=$(e2e_wait_window "^Шрифт$" 10) || e2e_fail "the font dialog did not open"
sleep 0.5
e2e_press Return
after "Enter in the font dialog" "^Шрифт$"
menu_command 2 Down Down
font=$(e2e_wait_window "^Шрифт$" 10) || e2e_fail "the font dialog did not open again"
sleep 0.5
e2e_click_close_box "$font"
after "the font dialog's close box" "^Шрифт$"

# --- Background colour: Enter, Esc, Alt+F4. ---
for key in Return Escape alt+F4; do
  menu_command 2 Up
  colour=$(e2e_wait_window "цвет|Цвет|Colou?r" 10) || e2e_fail "the colour dialog did not open"
  sleep 0.5
  e2e_press "$key"
  after "$key in the colour dialog" "цвет|Цвет|Colou?r"
done

# --- About: Enter, its OK button, its close box. ---
for how in Return click close; do
  menu_command 3 Up
  about=$(e2e_wait_window "^О программе$" 10) || e2e_fail "the About box did not open"
  sleep 0.5
  case $how in
    Return) e2e_press Return ;;
    click) xdotool mousemove --window "$about" 148 103 click 1 ;;
    close) e2e_click_close_box "$about" ;;
  esac
  after "the About box ($how)" "^О программе$"
done

# --- The lower-level node dialog: Esc and its close box. ---
for how in Escape close; do
  menu_command 1 Up
  node=$(e2e_wait_window "Выбор узла нижнего уровня" 10) || e2e_fail "the node dialog did not open"
  sleep 0.5
  if [[ $how == close ]]; then e2e_click_close_box "$node"; else e2e_press Escape; fi
  after "the node dialog ($how)" "Выбор узла нижнего уровня"
done

# --- The delete question: owned by the main window; Esc, its close box,
# then Enter twice in a row. ---
e2e_press ctrl+Delete
box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "Ctrl+Del asked nothing"
e2e_expect_owner "$box" "$win" "the delete question"
e2e_press Escape
after "Esc in the delete question" "Подтверждение"
e2e_press ctrl+Delete
box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "Ctrl+Del asked nothing the second time"
e2e_click_close_box "$box"
after "the delete question's close box" "Подтверждение"
for _ in 1 2; do
  e2e_press ctrl+Delete
  e2e_wait_window "Подтверждение" 10 >/dev/null || e2e_fail "Ctrl+Del in a row asked nothing"
  e2e_press Return
  e2e_wait_gone "Подтверждение" 10 || e2e_fail "Enter did not answer the delete question"
  content=${content%"$new"}
done
e2e_press ctrl+s
expect_file "$current" "$content"
after "deleting two nodes" "Подтверждение"

# --- The error box of an Open that cannot read: owned by the main window. ---
e2e_press ctrl+o
type_into_file_dialog "Открыть" "$docs/missing.txt"
box=$(e2e_wait_window "^Karmola$" 10) || e2e_fail "opening a missing file showed no error"
e2e_expect_owner "$box" "$win" "the error box"
e2e_press Return
after "the error box" "^Karmola$"
e2e_expect_title "$win" "Karmola-[$current]"

# --- The save prompt of an Open with unsaved changes: Отмена opens nothing. ---
e2e_press F11
content+=$new
e2e_press ctrl+o
type_into_file_dialog "Открыть" "$quoted/d.txt"
box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "Open of a modified document asked nothing"
e2e_expect_owner "$box" "$win" "the save prompt"
e2e_press Escape
after "Отмена at the save prompt" "Подтверждение"
e2e_expect_title "$win" "Karmola-[$current]"
expect_file "$quoted/d.txt" $'just d\r\n'
expect_file "$docs/a.txt" $'old a\r\n'"$new"
echo "e2e_dialogs: passed"
