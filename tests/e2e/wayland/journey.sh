#!/usr/bin/env bash
# A session on a Wayland desktop (E2E_SESSION=wayland: natively,
# E2E_SESSION=xwayland: through XWayland), every key and close request
# through the compositor: a Russian outline opened by a path typed while the
# completion list offers two names, a new node named in place, moved a level
# down through the lower-level node dialog, a node deleted after its
# question, another font and background, Ctrl+S, the outline printed through
# the print dialog to a private CUPS queue that writes a PDF, the About box,
# and the close request with unsaved changes: Отмена keeps the window, Да
# saves and ends the program. The bytes on disk are checked after each
# save; after each dialog the main window has the keyboard again and no
# popup (menu, completion list, tooltip) is left. The program writes nothing
# about the platform to stderr. With E2E_SHOT_DIR set, pictures of the main
# window and of the dialogs are left there.
# Needs root for the print server; skips otherwise.
# Usage: journey.sh PATH-TO-KARMOLA
source "$(dirname "$0")/../lib.sh"
program=$1

e2e_need_print_server "the journey" lpadmin lpstat ps2pdf pdftotext pdffonts convert
ppd=$E2E_PDF_PPD

export HOME="$E2E_TMP/home"
docs="$E2E_TMP/docs"
mkdir -p "$HOME" "$docs"
file="$docs/plans.txt"
printf 'Планы\r\n\tРабота\r\n\t\tОтчёт\r\nПокупки\r\n\tХлеб\r\n\tМолоко\r\n' >"$file"
printf 'Старые планы\r\n' >"$docs/plans-old.txt"
cp "$docs/plans-old.txt" "$E2E_TMP/plans-old.as-made"

# --- A private CUPS server whose default queue writes one PDF file ---
source "$(dirname "$0")/../../../scripts/private-cups.sh"
chmod 0755 "$E2E_TMP"
trap 'private_cups_stop; e2e_cleanup' EXIT
spooler="$E2E_TMP/cups"
private_cups_start "$spooler" yes 2>"$E2E_TMP/cupsd.err" || e2e_fail "$(cat "$E2E_TMP/cupsd.err")"
mkdir -m 0777 "$E2E_TMP/printed"
printout="$E2E_TMP/printed/out.ps"
pdf="$E2E_TMP/printed.pdf"
# The cups-pdf driver's queue, as in print.sh, but its PostScript goes to a
# file of this test's own rather than into the user's ~/PDF: tests running
# at the same time do not meet there. ps2pdf makes it a PDF again.
# (lpadmin warns that printer drivers are deprecated: not an error here)
lpadmin -p KarmolaPDF -v "file://$printout" -P "$ppd" -o pdftops-renderer-default=pdftocairo -E \
  2>"$E2E_TMP/lpadmin.err" ||
  e2e_fail "lpadmin could not add the queue: $(cat "$E2E_TMP/lpadmin.err")"
lpadmin -d KarmolaPDF || e2e_fail "lpadmin could not make the queue the default"

# shot NAME: the screen as it is now, kept when E2E_SHOT_DIR is set.
# Through XWayland what the program drew reaches the compositor a moment
# later: the picture waits for it (the checks never do).
shot() {
  [[ -n "${E2E_SHOT_DIR:-}" ]] || return 0
  [[ "$E2E_SESSION" == xwayland ]] && sleep 1
  wl_shot "$E2E_SHOT_DIR/journey-$E2E_SESSION-$1.png" || e2e_fail "no screenshot $1"
}

# back_in_main WHAT: after WHAT has closed, the main window has the keyboard
# again and no popup of the program is on screen.
back_in_main() {
  e2e_keys "$win"
  e2e_expect_no_popup "$1"
}

# dialog TITLE-REGEX WHAT: waits for the dialog and for it to have the
# keyboard; prints its title.
dialog() {
  local title
  title=$(e2e_wait_window "$1" 10) || e2e_fail "$2 did not open"
  e2e_keys "$title"
  e2e_expect_no_popup "$2 opened"
  echo "$title"
}

# expect_file FILE FORMAT: FILE holds exactly the printf of FORMAT, or does
# within ten seconds (a save the program is still writing).
expect_file() {
  local path=$1 format=$2
  holds() { cmp -s "$path" <(printf "$format"); }
  e2e_until 10 holds ||
    e2e_fail "$path holds $(od -c "$path" | head -8), expected $(printf "$format" | od -c | head -8)"
}

# The pixel at X, Y of a screenshot, as RRGGBB.
pixel() {
  convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}
# The main window's rectangle on the output: X Y WIDTH HEIGHT.
main_rect() {
  wlinput windows | sed -n "s/^top-level window 'Karmola-[^\t]*\t//p" | head -n 1
}

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_keys "$win"

# --- Open: "plans" offers both files in the completion list, ".txt" picks
# the one named ---
e2e_keys "$win" ctrl+o
open=$(dialog "^Открыть$" "the open dialog")
e2e_keys "$open" ctrl+a BackSpace
e2e_type_until_popup "$docs/plans" || e2e_fail "no completion list after '$docs/plans'"
shot open-completion
e2e_type_slowly ".txt"
e2e_press Return
e2e_wait_gone "^Открыть$" 10 || e2e_fail "the open dialog stayed open"
e2e_expect_title "$win" "Karmola-[$file]"
back_in_main "the open dialog"
shot opened

# --- A new node after the first root, named in place ---
e2e_keys "$win" F11 F2
e2e_keys "$win" ctrl+a
e2e_type_slowly "Новая задача"
e2e_keys "$win" Return
e2e_expect_no_popup "the label's editor"

# --- "На уровень вниз" (the Правка menu's last entry): the menu opens on
# the main window, under its menu bar; the node dialog lists the other
# roots; Down Down chooses the second, Покупки ---
e2e_menu 1
# Natively the menu is placed by the compositor on its window. Through
# XWayland Qt places it from where X says the window is, and weston 10's X
# window manager moves a window's frame without telling the window (no
# synthetic ConfigureNotify): Qt takes the window to be at 0,0 and opens the
# menu near the output's corner (X agrees: the main window's client at
# 105,74, the menu at 54,19). That is weston's; other window managers tell.
if [[ "$E2E_SESSION" == wayland ]]; then
  read -r x y w h <<<"$(main_rect)"
  read -r px py _ <<<"$(wlinput windows | awk -F'\t' '$1 == "xdg_popup" { print $2; exit }')"
  [[ -n "$py" ]] || e2e_fail "no popup for the Правка menu: $(wlinput windows | tr '\n' ';')"
  ((px >= x && px < x + w && py > y && py < y + h)) ||
    e2e_fail "the Правка menu is at $px,$py, outside the main window at $x,$y ${w}x$h"
fi
e2e_press Up Return
node=$(dialog "^Выбор узла нижнего уровня$" "the lower-level node dialog")
shot node-dialog
e2e_keys "$node" Down Down Return
e2e_wait_gone "^Выбор узла нижнего уровня$" 10 || e2e_fail "OK did not close the node dialog"
back_in_main "the node dialog"

# --- Ctrl+Del on Молоко, the row above the moved node; Да deletes it ---
e2e_keys "$win" Up ctrl+Delete
box=$(dialog "^Подтверждение$" "the delete question")
e2e_keys "$box" Return
e2e_wait_gone "^Подтверждение$" 10 || e2e_fail "Enter did not answer the delete question"
back_in_main "the delete question"

# --- Font: Down in the face field takes the next face; Enter is OK ---
e2e_menu 2 Down Down Return
font=$(dialog "^Шрифт$" "the font dialog")
shot font-dialog
e2e_keys "$font" Down Return
e2e_wait_gone "^Шрифт$" 10 || e2e_fail "the font dialog stayed open"
back_in_main "the font dialog"

# --- Background: a colour typed into the HTML field, then OK ---
e2e_menu 2 Up Return
colour=$(dialog "Выбор цвета" "the colour dialog")
e2e_keys "$colour" alt+h ctrl+a
e2e_type "#208040"
shot colour-dialog
e2e_press Return
e2e_wait_gone "Выбор цвета" 10 || e2e_fail "the colour dialog stayed open"
back_in_main "the colour dialog"
# The tree's empty part, low in the window, is drawn in the new colour.
read -r x y w h <<<"$(main_rect)"
[[ -n "$h" ]] || e2e_fail "the main window is not shown: $(wlinput windows | tr '\n' ';')"
got=""
drawn_green() {
  wl_shot "$E2E_TMP/background.png" || e2e_fail "no screenshot"
  got=$(pixel "$E2E_TMP/background.png" $((x + w - 60)) $((y + h - 60)))
  [[ "${got,,}" == 208040 ]]
}
e2e_until 10 drawn_green || e2e_fail "the tree's background is #$got, not #208040"

# --- Ctrl+S writes the outline to the file it came from ---
e2e_keys "$win" ctrl+s
e2e_expect_title "$win" "Karmola-[$file]"
expect_file "$file" 'Планы\r\n\tРабота\r\n\t\tОтчёт\r\nПокупки\r\n\tХлеб\r\n\tНовая задача\r\n'
cmp -s "$docs/plans-old.txt" "$E2E_TMP/plans-old.as-made" || e2e_fail "plans-old.txt changed"
shot saved

# --- Ctrl+P: the print dialog with a title typed over the file's name,
# its other choices as they are: the tree printed as it shows ---
e2e_keys "$win" ctrl+p
print=$(dialog "^Печать дерева$" "the print dialog")
e2e_keys "$print" ctrl+a
e2e_type "Планы на неделю"
shot print-dialog
e2e_keys "$print" Return
e2e_wait_gone "^Печать дерева$" 10 || e2e_fail "the print dialog stayed open"
back_in_main "the print dialog"
job_done() { [[ -n "$(lpstat -W completed -o)" ]]; }
e2e_until 60 job_done ||
  e2e_fail "the job did not end: $(lpstat -l -W all -o 2>&1); log: $(tail -5 "$spooler/log/error_log")"
ps2pdf "$printout" "$pdf" || e2e_fail "the printout is no PostScript: $(head -c 200 "$printout" | od -c | head -3)"
# The title, an empty line, then the rows the tree shows: Планы closed,
# Покупки open with its two children, further right. (A title in Latin
# letters would not do: the text read back from the PDF loses letters that
# the face draws as one, "fl" and "fi".)
mapfile -t lines < <(pdftotext -layout "$pdf" - | sed -e 's/[[:space:]]*$//' |
  sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
expected=("Планы на неделю" "" "Планы" "Покупки" "Хлеб" "Новая задача")
[[ ${#lines[@]} -eq ${#expected[@]} ]] ||
  e2e_fail "printed ${#lines[@]} lines, expected ${#expected[@]}: $(printf '[%s] ' "${lines[@]}")"
for i in "${!expected[@]}"; do
  got=${lines[$i]}
  lead=${got%%[![:space:]]*}
  [[ "${got#"$lead"}" == "${expected[$i]}" ]] || e2e_fail "printed line $i reads '$got', expected '${expected[$i]}'"
  case $i in
    0 | 2 | 3) [[ -z "$lead" ]] || e2e_fail "printed line $i is indented: '$got'" ;;
    4 | 5) [[ -n "$lead" ]] || e2e_fail "printed line $i is not indented: '$got'" ;;
  esac
done
# In the face chosen in the font dialog, not in the tree's first one.
fonts=$(pdffonts "$pdf" | tail -n +3 | awk '{ print $1 }' | sed 's/^[A-Z]*+//')
[[ -n "$fonts" ]] || e2e_fail "the printout names no font"
grep -q -x 'NimbusSans-Regular' <<<"$fonts" && e2e_fail "the printout is in the first font: $fonts"

# --- About, closed with Enter ---
e2e_menu 3 Up Return
about=$(dialog "^О программе$" "the About box")
shot about
e2e_keys "$about" Return
e2e_wait_gone "^О программе$" 10 || e2e_fail "Enter did not close the About box"
back_in_main "the About box"

# --- The close request with an unsaved node: Отмена keeps the window and
# the change, Да saves and ends the program ---
e2e_keys "$win" F11
e2e_click_close_box "$win"
box=$(dialog "^Подтверждение$" "the close question")
shot close-question
e2e_keys "$box" Escape
e2e_wait_gone "^Подтверждение$" 10 || e2e_fail "Esc did not answer the close question"
back_in_main "the close question (Отмена)"
kill -0 "$E2E_PPID" 2>/dev/null || e2e_fail "the program ended after Отмена"
expect_file "$file" 'Планы\r\n\tРабота\r\n\t\tОтчёт\r\nПокупки\r\n\tХлеб\r\n\tНовая задача\r\n'
e2e_click_close_box "$win"
box=$(dialog "^Подтверждение$" "the close question, asked again")
e2e_keys "$box" Return
e2e_wait_exit 10 || e2e_fail "Да at the close question did not end the program"
expect_file "$file" 'Планы\r\n\tРабота\r\n\t\tОтчёт\r\nПокупки\r\n\tХлеб\r\n\tНовая задача\r\n\tНовый узел\r\n'

# --- Nothing from the platform plugin on stderr ---
platform=$(grep -E 'qt\.qpa|[Ww]ayland|wl_|xdg_|xcb' "$E2E_TMP/program.log" || true)
[[ -z "$platform" ]] || e2e_fail "the program wrote about the platform: $platform"
private_cups_stop
echo "e2e_${E2E_SESSION}_journey: passed"
