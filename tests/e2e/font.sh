#!/usr/bin/env bash
# The font window under a window manager, with the real mouse and keys. A
# screen reader's side of the accessibility bus (font.py) only tells where
# its parts are, which button is the default one and what the face part
# shows; what the sample and the tree draw is read off the screen.
# - OK is the default button when the window opens and stays so after a
#   colour is chosen with the mouse in the drop-down list, and after Cancel
#   had the focus; Enter is OK wherever the focus is, also after it went
#   through OK and Cancel and back; only on Cancel itself is Enter Cancel.
# - The sample is drawn in the colour the tree has when the window opens,
#   and in each colour chosen after.
# - A face chosen with a click keeps the style when it has it, and takes its
#   regular one ("Book" for DejaVu) when it has not.
# Usage: font.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
e2e_in_session_bus "$@"
program=$1
reader_py="$(dirname "$0")/font.py"

export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
e2e_need_reader
e2e_start_accessibility_bus
e2e_start_x

reader() { /usr/bin/python3 "$reader_py" "$@" || e2e_fail "what the reader finds: $*"; }

# on ROLE NAME ACTION...: the pointer to the middle of the showing ROLE
# named NAME, then the xdotool ACTION there.
on() {
  local where x y
  where=$(reader where "$1" "$2")
  read -r x y <<<"$where"
  shift 2
  xdotool mousemove "$x" "$y" "$@"
}
# A click in the middle of the showing ROLE named NAME; the pointer leaves
# it afterwards, so that nothing is drawn hovered.
click() {
  on "$1" "$2" click 1
  sleep 0.3
  xdotool mousemove 1020 760
}

# colour_pixels COLOUR X Y WIDTH HEIGHT: how many pixels of that part of the
# screen are blue, red or green (COLOUR): its channel stands out from the
# other two by 90 or more, as in text of that colour, antialiased on white.
# Grey, black, white and the selection's light blue do not count.
colour_pixels() {
  local colour=$1 x=$2 y=$3 w=$4 h=$5
  import -window root png:- | convert png:- -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
    sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk -v c="$colour" '{
      r = $1; g = $2; b = $3
      if (c == "blue") d = b - (r > g ? r : g)
      else if (c == "red") d = r - (g > b ? g : b)
      else d = g - (r > b ? r : b)
      if (d >= 90) n++
    } END { print n + 0 }'
}
# shows COLOUR ROLE NAME: text in COLOUR is drawn on that part; fails when
# it is not, and when text of another of the three colours is.
shows() {
  local colour=$1 area other
  read -ra area <<<"$(reader area "$2" "$3")"
  (($(colour_pixels "$colour" "${area[@]}") >= 15)) || return 1
  for other in blue red green; do
    [[ $other == "$colour" ]] && continue
    (($(colour_pixels "$other" "${area[@]}") == 0)) || return 1
  done
}
# shows_none ROLE NAME: none of the three colours is drawn on that part.
shows_none() {
  local area colour
  read -ra area <<<"$(reader area "$1" "$2")"
  for colour in blue red green; do
    (($(colour_pixels "$colour" "${area[@]}") == 0)) || return 1
  done
}

# expect_default NAME WHAT: the font window's one default button is NAME,
# once the clicks and keys before have been taken.
expect_default() {
  local want=$1
  default_is() { [[ "$(reader defaults | paste -sd ' ')" == "$want" ]]; }
  e2e_until 10 default_is ||
    e2e_fail "$2: the default button is '$(reader defaults | paste -sd ' ')', not '$want'"
}

open_font() {
  e2e_menu 2 Down Down Return
  e2e_wait_window "^Шрифт$" 10 >/dev/null || e2e_fail "the font window did not open"
}
# pick_colour SHOWN NAME: a click opens the colour list, which shows SHOWN,
# and a click in it chooses NAME.
pick_colour() {
  click "combo box" "$1"
  e2e_wait_popup 5 || e2e_fail "a click on the colour list did not open it"
  click "list item" "$2"
  e2e_expect_no_popup "a click on $2 in the colour list"
}

e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
# Two nodes: the first one's label is drawn in the tree's colour, the
# second one is selected.
e2e_keys "$win" F11 F11

# --- A colour chosen with the mouse; Enter in the colour list is OK. ---
open_font
expect_default "ОК" "the font window just opened"
e2e_until 5 shows_none text "Пример" || e2e_fail "the sample is not drawn in the tree's black"
pick_colour "Черный" "Синий"
expect_default "ОК" "after a colour chosen with the mouse"
e2e_until 5 shows blue text "Пример" || e2e_fail "the sample is not drawn in the chosen blue"
e2e_press Return
e2e_wait_gone "^Шрифт$" 10 || e2e_fail "Enter after a colour chosen with the mouse left the window open"
e2e_until 10 shows blue tree "Дерево" || e2e_fail "Enter in the colour list did not press OK"

# --- The same from other places: the window opens with the sample in the
# tree's colour, a colour is chosen with the mouse, the focus moves on by
# STEPS, and Enter is OK or, on Cancel, Cancel. A step is a click, a press
# released away from the button (which takes the focus and is not pressed),
# or keys. ---
# shown | chosen | steps | default button then | the tree's colour after Enter
cases=(
  "Синий|Красный|click:check box:Подчёркнутый|ОК|red"
  "Красный|Зеленый|keys:Tab Tab shift+Tab shift+Tab|ОК|green"
  "Зеленый|Синий|away:push button:Отмена;keys:alt+Cyrillic_tse|ОК|blue"
  "Синий|Зеленый|keys:Tab Tab|Отмена|blue"
)
colour_of() { case $1 in Синий) echo blue ;; Красный) echo red ;; Зеленый) echo green ;; esac; }
# away ROLE NAME: the button pressed, the pointer moved off it, released.
away() {
  on "$1" "$2" mousedown 1
  sleep 0.3
  xdotool mousemove 1020 760
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
}
for case in "${cases[@]}"; do
  IFS='|' read -r shown chosen steps default after <<<"$case"
  what="$chosen, then $steps"
  open_font
  e2e_until 5 shows "$(colour_of "$shown")" text "Пример" ||
    e2e_fail "$what: the sample does not open in the tree's $shown"
  pick_colour "$shown" "$chosen"
  e2e_until 5 shows "$(colour_of "$chosen")" text "Пример" ||
    e2e_fail "$what: the sample is not drawn in the chosen $chosen"
  IFS=';' read -ra list <<<"$steps"
  for step in "${list[@]}"; do
    case $step in
      click:*) IFS=: read -r _ role name <<<"$step"; click "$role" "$name" ;;
      away:*) IFS=: read -r _ role name <<<"$step"; away "$role" "$name" ;;
      keys:*) read -ra keys <<<"${step#keys:}"; e2e_press "${keys[@]}" ;;
    esac
  done
  expect_default "$default" "$what"
  e2e_press Return
  e2e_wait_gone "^Шрифт$" 10 || e2e_fail "$what: Enter left the window open"
  e2e_until 10 shows "$after" tree "Дерево" || e2e_fail "$what: the tree is not $after after Enter"
done

# --- Faces chosen with a click keep the style or take their regular one. ---
# face_part: the face, the style and the styles offered, as the reader finds
# them, into face, style and styles (one a line).
face_part() {
  local out
  out=$(reader face)
  face=$(sed -n 1p <<<"$out")
  style=$(sed -n 2p <<<"$out")
  styles=$(sed -n '3,$p' <<<"$out")
}
# click_face NAME: a click on NAME in the face list, once it is taken.
click_face() {
  local name=$1
  face_chosen() { face_part; [[ "$face" == "$name" ]]; }
  click "list item" "$name"
  e2e_until 10 face_chosen || e2e_fail "a click on $name chose '$face'"
}
open_font
face_part
before=$style
click_face "DejaVu Serif"
want=Book
grep -qxF -- "$before" <<<"$styles" && want=$before
[[ "$style" == "$want" ]] ||
  e2e_fail "DejaVu Serif after '$before' has the style '$style', not '$want' (it offers: $(paste -sd, <<<"$styles"))"
click "list item" "Bold"
style_bold() { face_part; [[ "$style" == Bold ]]; }
e2e_until 10 style_bold || e2e_fail "a click on Bold chose '$style'"
click_face "DejaVu Sans"
[[ "$style" == Bold ]] || e2e_fail "DejaVu Sans after Bold has the style '$style'"
e2e_press Escape
e2e_wait_gone "^Шрифт$" 10 || e2e_fail "Esc left the font window open"
e2e_until 10 shows blue tree "Дерево" || e2e_fail "Esc changed the tree's colour"
[[ -s "$E2E_TMP/program.log" ]] && e2e_fail "the program wrote: $(cat "$E2E_TMP/program.log")"
echo "e2e_font: passed"
