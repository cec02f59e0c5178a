#!/usr/bin/env bash
# What the tree shows after real keys and clicks, compared picture for
# picture with what it shows of an outline in which the same happens without
# the fault in question:
# - a root label far wider than the window does not scroll the tree
#   sideways while the selected node shows (moving down into a branch, F2
#   and Esc, a click on the selected label, moving back up): the tree looks
#   as it does for the same outline with that label cut short;
# - rows are as far apart in a new document grown with F11 as in a file of
#   the same nodes opened.
# Usage: treelook.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1
export HOME="$E2E_TMP/home"
docs="$E2E_TMP/docs"
mkdir -p "$HOME" "$docs"

# The long root's label, and the same cut to what the compared part shows.
long="Корень В $(printf 'очень длинная подпись %.0s' $(seq 20))"
short="${long:0:60}"
outline() {
  printf 'Корень А\r\n\tУзел А1\r\n\t\tУзел А1а\r\n\t\tУзел А1б\r\n\tУзел А2\r\n'
  printf 'Корень Б\r\n\tУзел Б1\r\n%s\r\n\tУзел В1\r\n' "$1"
}
outline "$long" >"$docs/long.txt"
outline "$short" >"$docs/short.txt"
printf 'Новый узел\r\nНовый узел\r\nНовый узел\r\n' >"$docs/three.txt"

e2e_start_x

# shot NAME: the left part of the tree's first rows, under the tool bar:
# expand buttons, lines, pictures and the start of every label.
shot() { import -window "$win" -crop 220x160+0+42 +repage "$E2E_TMP/$1.png"; }
# same A B WHAT: the two pictures are the same, pixel for pixel.
same() {
  local differ
  differ=$(compare -metric AE "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" null: 2>&1) || true
  if [[ "$differ" != 0 ]]; then
    local kept="${E2E_SHOT_DIR:-/tmp}/e2e-treelook-$BASHPID"
    mkdir -p "$kept" && cp "$E2E_TMP"/*.png "$kept/"
    e2e_fail "$3: $differ pixels differ ($1.png, $2.png kept in $kept)"
  fi
}
# settled: waits until the program has handled every key sent so far and
# drawn what they did. The pointer goes onto one or the other of two tool
# buttons right of the compared part (so that their tool tips stay out of
# it), in turn; the status bar shows that button's hint once the program has
# come to the move, after the keys before it, and the window is drawn in one
# go, the tree with it.
hint_button=0
settled() {
  hint_button=$((1 - hint_button))
  e2e_hint_after "$win" "the pointer went onto a tool button" \
    xdotool mousemove --window "$win" $((297 + 23 * hint_button)) 29
}
# start [FILE]: the program, with FILE opened through the Open dialog.
start() {
  e2e_start_program "$program"
  win=$(e2e_wait_window "Karmola-" 10)
  if [[ -n "${1:-}" ]]; then
    e2e_keys "$win" ctrl+o
    e2e_answer_file_dialog "Открыть" "$1" 30
    e2e_expect_title "$win" "Karmola-[$1]"
  fi
  e2e_keys "$win"
}
stop() {
  kill -KILL "$E2E_PPID"
  wait "$E2E_PPID" 2>/dev/null || true
  E2E_PPID=""
}

# session NAME FILE [REFERENCE]: the same keys and clicks on FILE, a picture
# after each, compared with the REFERENCE session's at once.
session() {
  local name=$1 reference=${3:-}
  # step STEP: the picture of this step, the same as the reference's.
  step() {
    shot "$name-$1"
    [[ -z "$reference" ]] || same "$reference-$1" "$name-$1" "the tree scrolled sideways ($1)"
  }
  start "$2"
  # Down into a branch, to a node two levels deep.
  e2e_press Right Down Right Down
  settled
  step moved
  e2e_press F2
  e2e_press Escape
  settled
  step edited
  # A click on the selected label opens the editor once the double-click
  # time has passed.
  xdotool mousemove --window "$win" 100 $((42 + 2 * row + row / 2)) click 1
  editor_open() { shot "$name-editor"; ! cmp -s "$E2E_TMP/$name-editor.png" "$E2E_TMP/$name-edited.png"; }
  e2e_until 20 editor_open || e2e_fail "a click on the selected label opened no editor"
  e2e_press Escape
  settled
  step clicked
  e2e_press Up Up
  settled
  step up
  stop
}

row=18
session short "$docs/short.txt"
session long "$docs/long.txt" short

# Rows: three nodes added to a new document, the first selected; and the
# same three read from a file, where Open selects the first.
start
e2e_press F11 F11 F11 Home
settled
shot grown
stop
start "$docs/three.txt"
settled
shot opened
stop
same grown opened "rows of a new document differ from those of an opened one"
echo "e2e_treelook: passed"
