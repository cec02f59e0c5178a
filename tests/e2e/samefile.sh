#!/usr/bin/env bash
# Ctrl+S keeps the very file the user opened, checked on the disk byte for
# byte and by stat:
#   link       a file with a second name (a hard link) keeps its inode, and
#              the second name reads the new outline too
#   replaced   a file another program replaced since (written next to it and
#              renamed over it, as a file-sync tool does) is not overwritten
#              unasked: Нет keeps their bytes and our changes, Да saves ours;
#              after our own save the next one asks nothing
#   rewritten  a change in place, same inode and same size, is noticed too
#   group      as user nobody, root's file in a shared set-group-ID folder
#              keeps its owner, group and inode (needs root)
#   sticky     as user nobody, root's world-writable file in a sticky
#              folder is saved, and stays root's (needs root)
# Each case runs with a program of its own; a failing case does not stop
# the next. The question boxes are read as a screen reader reads them.
# Usage: samefile.sh PATH-TO-KARMOLA [CASE...] (link replaced rewritten)
source "$(dirname "$0")/lib.sh"
program=$1
shift
cases=("$@")
((${#cases[@]})) || cases=(link replaced rewritten)
reader_py="$(dirname "$0")/accessible-shell.py"

if [[ " ${cases[*]} " =~ " "(group|sticky)" " ]]; then
  if [[ $EUID -ne 0 ]]; then
    echo "SKIP: e2e_samefile_shared runs the program as user nobody and needs root (running as $(id -un))"
    exit 77
  fi
  chmod 0755 "$E2E_TMP"  # nobody reaches the folders in it
fi
if [[ " ${cases[*]} " =~ " "(replaced|rewritten)" " ]]; then
  e2e_in_session_bus "$program" "${cases[@]}"
  e2e_need_reader
  e2e_start_accessibility_bus
fi
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"

plans=$'Планы\r\n\tРабота\r\n'
node=$'Новый узел\r\n'  # what F11 appends after the opened outline

# Inode, link count, owner, group and mode of a file.
identity() { stat -c 'inode %i, %h links, %U:%G, mode %a' "$1"; }
# A file's bytes as one quoted line, CR, LF and TAB written out.
bytes() { echo "'$(head -c 300 "$1" | sed -z 's/\r/\\r/g; s/\t/\\t/g; s/\n/\\n/g')'"; }
reader() { /usr/bin/python3 "$reader_py" read "$@" || e2e_fail "what the reader reads: $*"; }

start() {
  e2e_start_program "$@"
  win=$(e2e_wait_window "Karmola-" 10)
}

# The program as user nobody, from a copy that nobody may run, with a home
# and a runtime folder of its own and no way onto root's session bus.
start_as_nobody() {
  local home="$E2E_TMP/nobody"
  install -d -o nobody -g nogroup -m 0700 "$home" "$home/run"
  install -m 0755 "$program" "$E2E_TMP/karmola"
  start setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u DBUS_SESSION_BUS_ADDRESS -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
    HOME="$home" XDG_RUNTIME_DIR="$home/run" "$E2E_TMP/karmola"
  [[ "$(stat -c %U "/proc/$E2E_PPID")" == nobody ]] || e2e_fail "the program does not run as nobody"
}

# Ctrl+O with the path typed into the open dialog.
open_file() {
  e2e_keys "$win" ctrl+o
  e2e_answer_file_dialog "Открыть|Open" "$1"
  e2e_expect_title "$win" "Karmola-[$1]"
}

# wait_saved FILE BYTES: waits for the save to leave BYTES in FILE; an error
# box (titled "Karmola") instead fails at once.
wait_saved() {
  for _ in $(seq 100); do
    cmp -s "$1" <(printf '%s' "$2") && return 0
    xdotool search --onlyvisible --name '^Karmola$' >/dev/null 2>&1 &&
      e2e_fail "saving $1 showed an error box"
    sleep 0.1
  done
  e2e_fail "$1 was not saved, it reads: $(bytes "$1")"
}

# Ctrl+S must ask before replacing FILE, changed by another program.
expect_changed_question() {
  e2e_keys "$win" ctrl+s
  box=$(e2e_wait_window "Подтверждение" 10) ||
    e2e_fail "Ctrl+S saved over a file another program changed, unasked: it reads $(bytes "$1")"
  reader question "Файл $1 изменен другой программой. Заменить его?" "Да" "Нет"
}

case_link() {
  local notes="$E2E_TMP/link/notes.txt" other="$E2E_TMP/link/other.txt" before
  mkdir -p "$E2E_TMP/link"
  printf '%s' "$plans" >"$notes"
  ln "$notes" "$other"
  before=$(identity "$notes")
  start "$program"
  open_file "$notes"
  e2e_press F11
  e2e_press ctrl+s
  wait_saved "$notes" "$plans$node"
  [[ "$(identity "$notes")" == "$before" ]] && cmp -s "$other" "$notes" ||
    e2e_fail "notes.txt has $(identity "$notes") (before: $before); other.txt reads $(bytes "$other")"
}

case_replaced() {
  local file="$E2E_TMP/replaced/plan.txt" theirs=$'Их текст\r\n'
  mkdir -p "$E2E_TMP/replaced"
  printf '%s' "$plans" >"$file"
  start "$program"
  open_file "$file"
  e2e_press F11
  printf '%s' "$theirs" >"$file.sync~"
  mv "$file.sync~" "$file"

  # Нет (Esc): their file stays, and so do our changes: closing asks to save.
  expect_changed_question "$file"
  e2e_keys "$box" Escape
  e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the question"
  cmp -s "$file" <(printf '%s' "$theirs") || e2e_fail "after Нет the file reads $(bytes "$file")"
  e2e_keys "$win" alt+x
  box=$(e2e_wait_window "Подтверждение" 10) || e2e_fail "after Нет the outline counts as saved"
  reader question "Файл $file был изменен. Сохранить?" "Да" "Нет" "Отмена"
  e2e_keys "$box" Escape
  e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the save question"

  # Asked again, Да (Enter) saves ours.
  expect_changed_question "$file"
  e2e_keys "$box" Return
  wait_saved "$file" "$plans$node"

  # The file is as our own save left it: no question.
  e2e_press F11
  e2e_press ctrl+s
  if e2e_wait_window "Подтверждение" 2 >/dev/null; then
    e2e_fail "saving over our own save asked if the file changed"
  fi
  wait_saved "$file" "$plans$node$node"
}

case_rewritten() {
  local file="$E2E_TMP/rewritten/plan.txt" before theirs=$'Бланк\r\n\tРабота\r\n'
  mkdir -p "$E2E_TMP/rewritten"
  printf '%s' "$plans" >"$file"
  start "$program"
  open_file "$file"
  e2e_press F11
  # Other bytes of the same length, written over the old ones in place.
  before="$(identity "$file"), $(stat -c %s "$file") bytes"
  printf '%s' "$theirs" 1<>"$file"
  [[ "$(identity "$file"), $(stat -c %s "$file") bytes" == "$before" ]] ||
    e2e_fail "the rewrite in place made another file: $(identity "$file")"
  expect_changed_question "$file"
  e2e_keys "$box" Escape
  e2e_wait_gone "Подтверждение" 5 || e2e_fail "Esc did not close the question"
  cmp -s "$file" <(printf '%s' "$theirs") || e2e_fail "after Нет the file reads $(bytes "$file")"
}

# save_as_nobody CASE OWNER FOLDER-MODE FILE-MODE: root's file in root's
# folder, opened, grown and saved by nobody, stays the same file, root's.
save_as_nobody() {
  local folder="$E2E_TMP/$1" file="$E2E_TMP/$1/plan.txt" before
  install -d -o "${2%:*}" -g "${2#*:}" -m "$3" "$folder"
  printf '%s' "$plans" >"$file"
  chown "$2" "$file"
  chmod "$4" "$file"
  before=$(identity "$file")
  start_as_nobody
  open_file "$file"
  e2e_press F11
  e2e_press ctrl+s
  wait_saved "$file" "$plans$node"
  [[ "$(identity "$file")" == "$before" ]] || e2e_fail "the file has $(identity "$file") (before: $before)"
}
case_group() { save_as_nobody group root:nogroup 2775 0664; }
case_sticky() { save_as_nobody sticky root:root 1777 0666; }

# Ends a case's program (SIGKILL: it has unsaved changes), keeping the
# case's exit status.
end_case() {
  local status=$?
  [[ -z "$E2E_PPID" ]] || { kill -KILL "$E2E_PPID" && wait "$E2E_PPID"; } 2>/dev/null || true
  exit "$status"
}

e2e_start_x
failed=()
for name in "${cases[@]}"; do
  set +e
  (
    set -e
    trap end_case EXIT
    "case_$name"
  )
  status=$?
  set -e
  if ((status == 0)); then echo "$name: passed"; else echo "$name: FAILED" >&2; failed+=("$name"); fi
done
if ((${#failed[@]})); then
  echo "FAIL: cases failed: ${failed[*]}" >&2
  exit 1
fi
echo "e2e_samefile: passed (${cases[*]})"
