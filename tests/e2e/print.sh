#!/usr/bin/env bash
# Prints an outline with Ctrl+P and the print dialog's defaults through a
# private CUPS server whose default queue is a cups-pdf printer, waits for
# the whole PDF and reads its text back: the title (the file name), an empty
# line, then the nodes the tree shows, five spaces deeper per level. Then,
# with the queue removed, Ctrl+P shows the notice instead of the dialog and
# nothing is printed, also after a queue comes back while the program runs. Usage: print.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

e2e_need_print_server e2e_print lpadmin lpstat pdftotext pdfinfo pdffonts
ppd=$E2E_PDF_PPD
[[ -e /usr/lib/cups/backend/cups-pdf ]] ||
  e2e_fail "the cups-pdf backend is missing (scripts/install-deps.sh test installs printer-driver-cups-pdf)"

# --- A private CUPS server: its own configuration, spool and socket ---
source "$(dirname "$0")/../../scripts/private-cups.sh"
spooler="$E2E_TMP/cups"
chmod 0755 "$E2E_TMP"
trap 'private_cups_stop; e2e_cleanup' EXIT

private_cups_start "$spooler" 2>"$E2E_TMP/cupsd.err" || e2e_fail "$(cat "$E2E_TMP/cupsd.err")"

queue=KarmolaPDF
add_queue() {
  # (lpadmin warns that printer drivers are deprecated: not an error here)
  lpadmin -p "$queue" -v cups-pdf:/ -P "$ppd" -o pdftops-renderer-default=pdftocairo -E \
    2>"$E2E_TMP/lpadmin.err" || e2e_fail "lpadmin could not add the queue: $(cat "$E2E_TMP/lpadmin.err")"
  lpadmin -d "$queue" || e2e_fail "lpadmin could not make $queue the default"
}
add_queue
[[ "$(lpstat -d)" == *"$queue"* ]] || e2e_fail "the PDF queue is not the default: $(lpstat -d)"

# cups-pdf writes into the job owner's ~/PDF; the program's own HOME is a
# private one, so that no personal lpoptions choose another printer.
out_dir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
marker="$E2E_TMP/started"
touch "$marker"
sleep 1
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"

new_pdfs() { find "$out_dir" -maxdepth 1 -name '*.pdf' -newer "$marker" 2>/dev/null || true; }

# A PDF is whole once it ends with %%EOF, its size stays put and pdfinfo
# reads it.
wait_whole_pdf() {
  local file size last=-1
  for _ in $(seq 300); do
    file=$(new_pdfs | head -n 1)
    if [[ -n "$file" && -s "$file" ]]; then
      size=$(stat -c %s "$file")
      if [[ "$size" == "$last" ]] && tail -c 64 "$file" | grep -q '%%EOF' &&
        pdfinfo "$file" >/dev/null 2>&1; then
        echo "$file"
        return 0
      fi
      last=$size
    fi
    sleep 0.2
  done
  return 1
}

rename_selected() {
  e2e_keys "$win" F2
  e2e_keys "$win" ctrl+a
  e2e_type "$1"
  e2e_keys "$win" Return
}

# --- First run: the outline printed through the queue ---
e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)

# Alpha > Beta > (Gamma, Delta), all open, then the root Omega.
e2e_keys "$win" F11
rename_selected Alpha
e2e_keys "$win" F12
rename_selected Beta
e2e_keys "$win" F12
rename_selected Gamma
e2e_keys "$win" F11
rename_selected Delta
e2e_keys "$win" Home F11
rename_selected Omega

e2e_keys "$win" ctrl+p
dialog=$(e2e_wait_window "Печать дерева" 10) || e2e_fail "Ctrl+P showed no print dialog"
sleep 0.3
e2e_keys "$dialog" Return
e2e_wait_gone "Печать дерева" 10 || e2e_fail "the print dialog stayed open"

pdf=$(wait_whole_pdf) ||
  e2e_fail "no whole PDF in $out_dir; jobs: $(lpstat -W all -o 2>&1); log: $(tail -5 "$spooler/log/error_log")"
text=$(pdftotext -layout "$pdf" - | sed -e 's/[[:space:]]*$//')
rm -f "$pdf"
mapfile -t lines < <(printf '%s\n' "$text" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
expected=("БезИмени.txt" "" Alpha Beta Gamma Delta Omega)
[[ ${#lines[@]} -eq ${#expected[@]} ]] ||
  e2e_fail "printed ${#lines[@]} lines, expected ${#expected[@]}: $(printf '[%s] ' "${lines[@]}")"
indent=()
for i in "${!expected[@]}"; do
  got="${lines[$i]}"
  [[ "${got#"${got%%[![:space:]]*}"}" == "${expected[$i]}" ]] ||
    e2e_fail "line $i reads '$got', expected '${expected[$i]}'"
  lead="${got%%[![:space:]]*}"
  indent[$i]=${#lead}
done
# The title and the roots at the left edge; each level further right, the
# two siblings at the same place.
(( indent[0] == 0 && indent[2] == 0 && indent[6] == 0 )) || e2e_fail "indents ${indent[*]}"
(( indent[3] > 0 && indent[4] > indent[3] && indent[5] == indent[4] )) ||
  e2e_fail "indents ${indent[*]}"
echo "printed: $(printf '[%s] ' "${lines[@]}")"

# The printer set-up dialog from the print dialog's button, left with Esc,
# then the print dialog with Esc: nothing of either stays on screen, and the
# next keys reach the tree: F11 adds a node, Ctrl+S asks for a name.
e2e_expect_no_popup "the print dialog"
e2e_press ctrl+p
dialog=$(e2e_wait_window "Печать дерева" 10) || e2e_fail "Ctrl+P after printing showed no print dialog"
sleep 0.3
# Button3, "Параметры принтера...", at 222, 124, 197 x 23 in the dialog.
xdotool mousemove --window "$dialog" 320 135 click 1
setup=$(e2e_wait_window "^Печать$|^Print$" 10) || e2e_fail "the printer set-up dialog did not open"
sleep 0.5
e2e_press Escape
e2e_wait_gone "^Печать$|^Print$" 10 || e2e_fail "Esc did not close the printer set-up dialog"
e2e_expect_no_popup "the printer set-up dialog"
xdotool search --onlyvisible --name "Печать дерева" >/dev/null || e2e_fail "the print dialog closed with the set-up dialog"
e2e_press Escape
e2e_wait_gone "Печать дерева" 10 || e2e_fail "Esc did not close the print dialog"
e2e_expect_no_popup "the print dialog"
e2e_press F11 ctrl+s
save=$(e2e_wait_window "Сохранить как" 10) || e2e_fail "Ctrl+S after the print dialogs did nothing"
sleep 0.5
e2e_keys "$save" ctrl+a BackSpace
e2e_type_slowly "$E2E_TMP/printed.txt"
e2e_press Return
e2e_wait_gone "Сохранить как" 10 || e2e_fail "the save dialog stayed open"
# The file is written after the dialog has gone; the caption names it once
# it is.
e2e_expect_title "$win" "Karmola-[$E2E_TMP/printed.txt]"
cmp -s "$E2E_TMP/printed.txt" <(printf 'Alpha\r\n\tBeta\r\n\t\tGamma\r\n\t\tDelta\r\nOmega\r\nНовый узел\r\n') ||
  e2e_fail "saved after printing: $(od -c "$E2E_TMP/printed.txt" | head -6)"

# A printout of some seconds takes no input: keys pressed while it runs do
# nothing, neither then nor when the pointer next moves over the window;
# keys after it act as usual. The outline is saved as opened, then with the
# one node F11 adds after the printout. The tree's face is one with
# kerning, which Qt's PDF engine prints, a line at a time: the program's
# own PDF would be done before the keys came.
e2e_menu 2 Down Down Return
font=$(e2e_wait_window "^Шрифт$" 10) || e2e_fail "the font dialog did not open"
e2e_keys "$font" ctrl+a
e2e_type "DejaVu Sans"
e2e_press Return
e2e_wait_gone "^Шрифт$" 10 || e2e_fail "the font dialog stayed open"
long="$E2E_TMP/long.txt"
awk 'BEGIN { for (i = 0; i < 60000; i++) printf "Строка %d\r\n", i }' >"$long"
cp "$long" "$E2E_TMP/long-as-opened.txt"
e2e_open "$win" "$long"
e2e_keys "$win" ctrl+p
dialog=$(e2e_wait_window "Печать дерева" 10) || e2e_fail "Ctrl+P showed no print dialog for the long outline"
sleep 0.3
e2e_keys "$dialog" Return
e2e_wait_gone "Печать дерева" 10 || e2e_fail "the print dialog stayed open"
xdotool key F11 Down F11 ctrl+Delete
pdf=$(wait_whole_pdf) || e2e_fail "the long outline was not printed"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
((pages > 100)) || e2e_fail "the long printout has $pages pages"
xdotool mousemove --window "$win" 200 200 mousemove --window "$win" 220 240
e2e_press ctrl+s
e2e_press F11 ctrl+s
printf 'Новый узел\r\n' >>"$E2E_TMP/long-as-opened.txt"
e2e_until 10 cmp -s "$long" "$E2E_TMP/long-as-opened.txt" ||
  e2e_fail "saved after the long printout: $(tail -c 120 "$long" | od -c | tail -4)"
xdotool search --onlyvisible --name "^Karmola$" >/dev/null 2>&1 &&
  e2e_fail "a question came up after the long printout"
fonts=$(pdffonts "$pdf" | tail -n +3 | awk '{ print $1 }' | sed 's/^[A-Z]*+//')
grep -q '^DejaVuSans' <<<"$fonts" || e2e_fail "the long printout is not in DejaVu Sans: $fonts"
rm -f "$pdf"
echo "long printout: $pages pages, the keys pressed meanwhile dropped"

kill -KILL "$E2E_PPID" 2>/dev/null || true
wait "$E2E_PPID" 2>/dev/null || true
E2E_PPID=""

# --- Second run: no printer on the system ---
lpadmin -x "$queue" || e2e_fail "lpadmin could not remove the queue"
[[ -z "$(lpstat -e 2>/dev/null)" ]] || e2e_fail "queues left: $(lpstat -e)"
touch "$marker"
sleep 1
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)
e2e_keys "$win" F11
# Ctrl+P shows the notice, whose box carries the application title alone,
# and never the print dialog; Enter closes it. Usage: expect_no_printer WHEN
expect_no_printer() {
  local when=$1 notice
  e2e_keys "$win" ctrl+p
  notice=$(e2e_wait_window "^Karmola$" 10) || e2e_fail "Ctrl+P $when showed no notice"
  xdotool search --onlyvisible --name "Печать дерева" >/dev/null 2>&1 &&
    e2e_fail "the print dialog opened $when"
  e2e_keys "$notice" Return
  e2e_wait_gone "^Karmola$" 10 || e2e_fail "the notice $when stayed open"
}
expect_no_printer "without printers"
# A printer installed while the program runs is not seen before a restart:
# the list of printers is the one taken at the first Ctrl+P.
add_queue
expect_no_printer "for a printer installed during the run"
sleep 2
[[ -z "$(new_pdfs)" ]] || e2e_fail "something was printed without printers: $(new_pdfs)"
[[ -z "$(lpstat -W all -o 2>/dev/null)" ]] || e2e_fail "jobs without printers: $(lpstat -W all -o)"

private_cups_stop
echo "e2e_print: passed"
