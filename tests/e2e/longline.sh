#!/usr/bin/env bash
# Files of one line of 200 MB, of four kinds (words, one letter over and
# over, random bytes, Cyrillic UTF-8), opened through the Open dialog with
# real keys; then F11, F12, Up and F12 again grow the outline, Ctrl+S saves
# it in place and Save As to a new file. Both files must hold the line byte
# for byte, then the new nodes. Usage: longline.sh PATH-TO-KARMOLA
source "$(dirname "$0")/lib.sh"
program=$1

export HOME="$E2E_TMP/home"
docs="$E2E_TMP/docs"
mkdir -p "$HOME" "$docs"
size=200000000

# make_line KIND FILE: one line of about $size bytes, no line break, no NUL.
make_line() {
  local kind=$1 file=$2
  # The generators end on a broken pipe once head has its bytes.
  (
  set +o pipefail
  case $kind in
    words) yes 'lorem ipsum dolor sit amet' | tr '\n' ' ' | head -c "$size" >"$file" ;;
    letter) head -c "$size" /dev/zero | tr '\0' 'a' >"$file" ;;
    random)
      { printf 'x'; head -c $((size + size / 4)) /dev/urandom | tr -d '\000\n\r' |
        head -c $((size - 1)); } >"$file" ;;
    cyrillic)
      yes 'Съешь же ещё этих мягких французских булок, да выпей чаю. ' |
        head -n $((size / 105)) | tr -d '\n' >"$file" ;;
  esac
  )
  [[ $(stat -c %s "$file") -gt $((size * 9 / 10)) ]] || e2e_fail "could not make the $kind line"
}

# wait_for_file FILE EXPECTED SECONDS: FILE holds exactly EXPECTED's bytes.
wait_for_file() {
  local file=$1 expected=$2 seconds=$3
  for _ in $(seq $((seconds * 5))); do
    [[ -f "$file" ]] && [[ $(stat -c %s "$file") -eq $(stat -c %s "$expected") ]] &&
      cmp -s "$file" "$expected" && return 0
    sleep 0.2
  done
  e2e_fail "$file differs from what was opened plus the new nodes: $(cmp "$file" "$expected" 2>&1)"
}

e2e_start_x
e2e_start_program "$program"
win=$(e2e_wait_window "Karmola-" 10)

for kind in words letter random cyrillic; do
  # Random bytes are not UTF-8: that document is Windows-1251, and so are the
  # labels of its new nodes.
  if [[ $kind == random ]]; then
    new="$(printf 'Новый узел' | iconv -f UTF-8 -t CP1251)"$'\r\n'
  else
    new=$'Новый узел\r\n'
  fi
  line="$docs/$kind.txt"
  copy="$docs/$kind-copy.txt"
  expected="$E2E_TMP/expected.txt"
  make_line "$kind" "$line"
  { cat "$line"; printf '\r\n%s\t%s\t%s' "$new" "$new" "$new"; } >"$expected"

  e2e_keys "$win" ctrl+o
  e2e_answer_file_dialog "Открыть" "$line" 30
  e2e_expect_title "$win" "Karmola-[$line]"
  kill -0 "$E2E_PPID" 2>/dev/null || e2e_fail "the program ended opening the $kind line"

  # A new last root, a child of it, Up to the root and another child.
  e2e_press F11 F12 Up F12
  e2e_press ctrl+s
  wait_for_file "$line" "$expected" 60

  # Save As, from the File menu: the fourth item.
  e2e_menu 0 Down Down Down Return
  e2e_answer_file_dialog "Сохранить как" "$copy" 30
  e2e_expect_title "$win" "Karmola-[$copy]"
  wait_for_file "$copy" "$expected" 60
  kill -0 "$E2E_PPID" 2>/dev/null || e2e_fail "the program ended with the $kind line"
  rm -f "$line" "$copy" "$expected"
done
echo "e2e_longline: passed"
