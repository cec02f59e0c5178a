#!/usr/bin/env bash
# The open and save dialogs as a user meets them, under a window manager.
# The open dialog stands in the middle of the screen, frame included, at its
# first showing and again at its second. At its default size its detail view
# shows each size, type and date whole, as whole.py reads the screen: no
# text cut short with "…" but the file name that holds one, and nothing that
# the dialog shows otherwise when wider. After
# a Save As into a subfolder, typed as a path relative to the working
# folder, Ctrl+O starts in that subfolder: a bare name typed there opens the
# file just saved, not the one of that name in the working folder, as the
# caption and the bytes saved back show.
# Usage: filedialog.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$(realpath "$1")
whole="$(dirname "$0")/whole.py"

export HOME="$E2E_TMP/home"
rodir="$HOME/Документы/rodir"
mkdir -p "$rodir"
printf 'в рабочей папке\r\n' >"$HOME/plan.txt"
head -c 123456 /dev/zero >"$HOME/big.txt"  # a size in КБ
# A name with an ellipsis of its own, which whole.py must see.
printf 'x\r\n' >"$HOME/один…два.txt"
new=$'Новый узел\r\n'

# expect_file FILE BYTES
expect_file() {
  cmp -s "$1" <(printf '%s' "$2") || e2e_fail "$1 holds: $(od -c "$1" | head -4)"
}

# The client size of a window, "WIDTH HEIGHT".
client_size() {
  xwininfo -id "$1" | sed -n 's/^ *Width: *//p;s/^ *Height: *//p' | tr '\n' ' ' | sed 's/ $//'
}

# centred WIN: the window with its frame stands in the middle of the screen.
centred() {
  local x y w h
  read -r x y w h <<<"$(e2e_outer_geometry "$1")"
  xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '=' &&
    ((x == (screen_width - w) / 2 && y == (screen_height - h) / 2))
}

# capture WIN FILE: the window as it stands now, once two captures in a row
# agree (the window has painted what it shows).
capture() {
  local win=$1 file=$2
  import -window "$win" -depth 8 "$file.a.ppm"
  captured_twice() {
    import -window "$win" -depth 8 "$file"
    cmp -s "$file" "$file.a.ppm" && return 0
    mv "$file" "$file.a.ppm"
    return 1
  }
  e2e_until 20 captured_twice || e2e_fail "window $win never stood still for a capture"
}

e2e_start_x
read -r screen_width screen_height <<<"$(xdotool getdisplaygeometry)"
cd "$HOME"
e2e_start_program "$program"
cd - >/dev/null
win=$(e2e_wait_window "Karmola-" 10)

# --- Two showings of the open dialog, both centred. ---
e2e_keys "$win" ctrl+o
dialog=$(e2e_wait_window "^Открыть$" 10) || e2e_fail "Ctrl+O showed no open dialog"
e2e_until 20 centred "$dialog" ||
  e2e_fail "the open dialog stands at $(e2e_outer_geometry "$dialog"), not centred"
first=$(e2e_outer_geometry "$dialog")
e2e_keys "$dialog" Escape
e2e_wait_gone "^Открыть$" 10 || e2e_fail "Escape left the open dialog open"
e2e_keys "$win" ctrl+o
dialog=$(e2e_wait_window "^Открыть$" 10) || e2e_fail "Ctrl+O showed no open dialog again"
e2e_until 20 centred "$dialog" ||
  e2e_fail "the second showing stands at $(e2e_outer_geometry "$dialog"), not at $first"
[[ "$(e2e_outer_geometry "$dialog")" == "$first" ]] ||
  e2e_fail "the second showing stands at $(e2e_outer_geometry "$dialog"), not at $first"

# --- Its default size against 200 pixels wider. A click in the list's empty
# part below the rows takes the keyboard from the name field, whose
# blinking cursor would differ between the captures. ---
read -r width height <<<"$(client_size "$dialog")"
xdotool mousemove --window "$dialog" $((width * 3 / 5)) $((height * 7 / 10)) click 1 \
  mousemove 1020 760
shots="${E2E_SHOT_DIR:-/tmp}/e2e-filedialog-$BASHPID"
capture "$dialog" "$E2E_TMP/default.ppm"
xdotool windowsize "$dialog" $((width + 200)) "$height"
widened() { [[ "$(client_size "$dialog")" == "$((width + 200)) $height" ]]; }
e2e_until 20 widened || e2e_fail "the open dialog did not grow: $(client_size "$dialog")"
capture "$dialog" "$E2E_TMP/wider.ppm"
if ! cut=$(/usr/bin/python3 "$whole" "$E2E_TMP/default.ppm" "$E2E_TMP/wider.ppm" 1); then
  convert "$E2E_TMP/default.ppm" "$shots-default.png"
  convert "$E2E_TMP/wider.ppm" "$shots-wider.png"
  e2e_fail "at its default size ${width}x$height the open dialog cuts texts" \
    "($shots-default.png, $shots-wider.png): $cut"
fi
e2e_keys "$dialog" Escape
e2e_wait_gone "^Открыть$" 10 || e2e_fail "Escape left the open dialog open"

# --- Save As into a subfolder, typed relative to the working folder. ---
e2e_press F11 ctrl+s
e2e_answer_file_dialog "Сохранить как" "Документы/rodir/plan"
e2e_expect_title "$win" "Karmola-[$rodir/plan.txt]"
expect_file "$rodir/plan.txt" "$new"

# --- Then Open starts there: a bare name opens the file saved there. ---
e2e_press ctrl+n
e2e_expect_title "$win" "Karmola-[БезИмени.txt]"
e2e_press ctrl+o
e2e_answer_file_dialog "Открыть" "plan.txt"
e2e_expect_title "$win" "Karmola-[$rodir/plan.txt]"
e2e_press F11 ctrl+s
saved_again() { cmp -s "$rodir/plan.txt" <(printf '%s' "$new$new"); }
e2e_until 10 saved_again ||
  e2e_fail "$rodir/plan.txt holds: $(od -c "$rodir/plan.txt" | head -4)"
expect_file "$HOME/plan.txt" $'в рабочей папке\r\n'
echo "e2e_filedialog: passed"
