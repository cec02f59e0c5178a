# Shared by the end-to-end tests: a private X server with a window manager
# (openbox), as on a desktop, the program started in it, and small helpers
# over xdotool. Source it, then call e2e_start_x and e2e_start_program
# PROGRAM [ARGS...]; everything is stopped on exit.
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_XPID=""
E2E_WMPID=""
E2E_PPID=""
E2E_BUSPID=""

e2e_cleanup() {
  # SIGKILL: a signal the program handles would ask about unsaved changes.
  [[ -n "$E2E_PPID" ]] && kill -KILL "$E2E_PPID" 2>/dev/null || true
  [[ -n "$E2E_WMPID" ]] && kill "$E2E_WMPID" 2>/dev/null || true
  [[ -n "$E2E_XPID" ]] && kill "$E2E_XPID" 2>/dev/null || true
  [[ -n "$E2E_BUSPID" ]] && kill "$E2E_BUSPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  [[ -n "${E2E_DEBUG:-}" ]] && cat "$E2E_TMP/program.log" >&2
  echo "FAIL: $*" >&2
  if [[ -n "${DISPLAY:-}" ]] && command -v import >/dev/null; then
    local shot="${E2E_SHOT_DIR:-/tmp}/e2e-fail-$BASHPID.png"
    import -window root "$shot" 2>/dev/null && echo "screen at failure: $shot" >&2
  fi
  exit 1
}

# Starts Xvfb on a display it picks itself (safe when tests run in
# parallel), exports DISPLAY, and starts openbox on it, unless E2E_NO_WM is
# set by a script that needs the bare server (it says why).
# Xvfb reports its display only once it accepts clients. -noreset keeps it
# from starting over when its last client leaves: the first client here
# (xdotool) leaves at once, and a client connecting while the server starts
# over is dropped, which a loaded machine made openbox meet now and then.
e2e_start_x() {
  local d=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$E2E_TMP/display" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XPID=$!
  e2e_display_reported() { d=$(tr -dc '0-9' 2>/dev/null <"$E2E_TMP/display" || true); [[ -n "$d" ]]; }
  e2e_until 30 e2e_display_reported || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$d"
  export QT_QPA_PLATFORM=xcb
  e2e_map_russian_letters
  # The pointer rests away from the program's windows, as after a start
  # from a menu.
  xdotool mousemove 1020 760
  [[ -n "${E2E_NO_WM:-}" ]] && return 0
  command -v openbox >/dev/null || e2e_fail "openbox is missing (scripts/install-deps.sh test installs it)"
  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_WMPID=$!
  e2e_managing() {
    kill -0 "$E2E_WMPID" 2>/dev/null || e2e_fail "openbox ended: $(cat "$E2E_TMP/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  }
  e2e_until 30 e2e_managing || e2e_fail "openbox did not take the screen: $(cat "$E2E_TMP/openbox.log")"
}

# Puts the Russian letters on keys of their own (codes 220-252, media keys
# no test presses), small and capital, as a desktop with a Russian layout
# has them. A letter missing from the keyboard map is typed by xdotool
# through a spare key mapped to it for that one press and put back at once;
# a program busy at that moment reads the map only after it was put back,
# and the letter is lost.
e2e_map_russian_letters() {
  local letters=(a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che
                 sha shcha hardsign yeru softsign e yu ya)
  local code=220 map=() l
  for l in "${letters[@]}"; do
    map+=(-e "keycode $code = Cyrillic_$l Cyrillic_${l^^}")
    code=$((code + 1))
  done
  xmodmap "${map[@]}" || e2e_fail "the Russian letters could not be put on the keyboard map"
}

# e2e_need_print_server NAME TOOL...: a test NAME that starts a CUPS server
# of its own (scripts/private-cups.sh) skips (exit 77) unless run as root;
# it fails unless the server, the PDF printer's driver (its PPD, in
# E2E_PDF_PPD) and each TOOL are installed.
E2E_PDF_PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
e2e_need_print_server() {
  local name=$1 need tool; shift
  if [[ $EUID -ne 0 ]]; then
    echo "SKIP: $name starts its own CUPS server and needs root (running as $(id -un))"
    exit 77
  fi
  for need in /usr/sbin/cupsd "$E2E_PDF_PPD"; do
    [[ -e "$need" ]] || e2e_fail "$need is missing (scripts/install-deps.sh test installs cups and printer-driver-cups-pdf)"
  done
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (scripts/install-deps.sh test installs it)"
  done
}

# Starts the program in the X server, with its output in $E2E_TMP/program.log.
e2e_start_program() {
  "$@" >"$E2E_TMP/program.log" 2>&1 &
  E2E_PPID=$!
  e2e_wait_window "Karmola-" 30 >/dev/null || e2e_fail "the main window did not appear"
}

# e2e_until SECONDS COMMAND...: runs COMMAND until it succeeds, for at most
# SECONDS; fails (status 1) when it never does. For what the program does in
# its own time (a window framed, a caption set): a loaded machine may take
# long, and the wait ends as soon as it is done.
e2e_until() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  while ((SECONDS <= end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Prints the id of the first visible window whose name matches REGEX, waiting
# up to SECONDS for it; fails (status 1) when none appears.
e2e_wait_window() {
  local regex=$1 seconds=${2:-10} id=""
  e2e_window_shown() {
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]]
  }
  e2e_until "$seconds" e2e_window_shown || return 1
  echo "$id"
}

# Waits until no visible window matches REGEX.
e2e_wait_gone() {
  local regex=$1 seconds=${2:-10}
  e2e_window_gone() { ! xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1; }
  e2e_until "$seconds" e2e_window_gone
}

# Gives WIN the keyboard, then sends keys to it (xdotool key names); with no
# keys, only the first. A window that has the keyboard already is left as it
# is: asked to activate it again, the window manager takes the keyboard away
# and gives it back in its own time, and keys are better not sent into that.
e2e_keys() {
  local win=$1; shift
  if ! e2e_has_keyboard "$win"; then
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
    e2e_until 20 e2e_has_keyboard "$win" || e2e_fail "window $win did not get the keyboard"
  fi
  (($#)) || return 0
  xdotool key --delay 80 "$@"
  sleep 0.3
}
e2e_has_keyboard() { [[ "$(xdotool getwindowfocus -f 2>/dev/null)" == "$1" ]]; }

# Presses keys in whatever window has the keyboard now, without activating
# one first: what a user's next keys reach after a window has closed.
e2e_press() {
  e2e_wait_keyboard
  xdotool key --delay 80 "$@"
  sleep 0.3
}

# Alt alone, as a person taps it: down, held a moment, up. With a screen
# reader's bus up, Qt's bridge to it holds every key back until the bus has
# seen it, then delivers it again; when the press comes back after the
# release has been handled, the menu bar takes the tap twice and leaves its
# keyboard mode at once (Qt's doing; a quick tap on a loaded machine). Held
# half a second, the press is back before the release.
e2e_press_alt() {
  e2e_wait_keyboard
  xdotool keydown alt
  sleep 0.5
  xdotool keyup alt
  sleep 0.3
}

# Waits until a shown window has the keyboard, whichever it is. When a
# window closes, the X server takes the keyboard from it at once, and the
# window manager gives it to another one a moment later: keys pressed in
# between reach no window (or the window manager's own, an override-redirect
# one), for a person as for a test. A person sees where the keyboard went
# before typing on; so do the tests.
e2e_wait_keyboard() {
  e2e_until 20 e2e_keyboard_on_a_window || e2e_fail "no window has the keyboard"
}
e2e_keyboard_on_a_window() {
  local focus root info
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  ((focus > 1 && focus != root)) || return 1
  info=$(xwininfo -id "$focus" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" && grep -q 'Override Redirect State: no' <<<"$info"
}

# Types text into the focused window.
e2e_type() {
  e2e_wait_keyboard
  xdotool type --delay 30 "$1"
  sleep 0.3
}

# Types text as a person does, a key at a time with a pause between keys,
# then waits a moment (a completion list has time to show).
e2e_type_slowly() {
  e2e_wait_keyboard
  xdotool type --delay 90 "$1"
  sleep 0.8
}

# e2e_answer_file_dialog TITLE PATH [SECONDS]: types PATH into the file
# dialog TITLE that opens, a key at a time as a person does while the
# completion list comes and goes, and accepts it with Enter. The dialog must
# be gone within SECONDS (10), and nothing of it may stay on screen.
e2e_answer_file_dialog() {
  local title=$1 path=$2 seconds=${3:-10} dialog
  dialog=$(e2e_wait_window "$title" 10) || e2e_fail "no '$title' dialog"
  sleep 0.5
  e2e_keys "$dialog" ctrl+a BackSpace
  e2e_type_slowly "$path"
  e2e_press Return
  e2e_wait_gone "$title" "$seconds" || e2e_fail "the '$title' dialog stayed open"
  e2e_expect_no_popup "the '$title' dialog"
}

# Opens PATH in the program's window WIN as a user does: Ctrl+O, the path
# typed into the dialog, Enter; then waits until the caption names it.
e2e_open() {
  local win=$1 path=$2
  e2e_keys "$win" ctrl+o
  e2e_answer_file_dialog "Открыть|Open" "$path"
  e2e_expect_title "$win" "Karmola-[$path]"
}

# The program's visible popup windows (completion and drop-down lists,
# menus, tooltips), one id a line: the override-redirect windows of its class.
e2e_popups() {
  local w
  for w in $(xdotool search --onlyvisible --class karmola 2>/dev/null || true); do
    xwininfo -id "$w" -stats 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
  done
  return 0
}

# Waits up to SECONDS for a popup of the program to show.
e2e_wait_popup() {
  e2e_until "${1:-5}" e2e_popup_shown
}
e2e_popup_shown() { [[ -n "$(e2e_popups)" ]]; }

# e2e_open_popup KEY: KEY, in whatever window has the keyboard, opens a
# popup (a menu); returns once it shows, status 1 when none does.
e2e_open_popup() {
  e2e_press "$1"
  e2e_wait_popup 20
}

# e2e_menu RIGHTS KEYS...: a menu of the menu bar from the keyboard, in the
# window that has the keyboard: Alt, RIGHTS times Right to the menu, Down to
# open it; once it shows, KEYS (to an item, and Return; none to leave it
# open) go to it. A key pressed before the menu shows would reach the
# window under it.
e2e_menu() {
  local rights=$1 right=(); shift
  for _ in $(seq "$rights"); do right+=(Right); done
  e2e_press_alt
  ((rights == 0)) || e2e_press "${right[@]}"
  e2e_open_popup Down || e2e_fail "the menu did not open"
  (($#)) || return 0
  e2e_press "$@"
}

# e2e_hint_after WIN WHAT COMMAND...: runs COMMAND (keys, a pointer move)
# and waits until the hint line of the main window WIN (the status bar's
# left part) shows something else. The program shows a hint once it has
# come to the input that called for it, after all input before it, and
# draws the whole window in one go: then the rest is drawn too.
e2e_hint_after() {
  local win=$1 what=$2 height
  shift 2
  height=$(xwininfo -id "$win" | sed -n 's/^ *Height: *//p')
  e2e_hint_shot() { import -window "$win" -crop 300x16+0+$((height - 18)) +repage "$1"; }
  e2e_hint_shot "$E2E_TMP/hint-before.png"
  "$@"
  e2e_hint_changed() {
    e2e_hint_shot "$E2E_TMP/hint-now.png"
    ! cmp -s "$E2E_TMP/hint-before.png" "$E2E_TMP/hint-now.png"
  }
  e2e_until 20 e2e_hint_changed || e2e_fail "the hint line did not change after $what"
}

# Fails when a popup of the program is on screen (WHAT names the moment).
e2e_expect_no_popup() {
  e2e_until 10 e2e_no_popup || e2e_fail "a popup window stayed on screen after $1"
}
e2e_no_popup() { [[ -z "$(e2e_popups)" ]]; }

# The window that WIN is transient for (its owner), as the window manager
# reads it; empty for none.
e2e_owner_of() {
  xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p' |
    while read -r hex; do printf '%d\n' "$hex"; done
}

# The outer rectangle of WIN, its window-manager frame included, as
# "X Y WIDTH HEIGHT" (the client's when it has no frame).
e2e_outer_geometry() {
  local win=$1 cx cy cw ch left=0 right=0 top=0 bottom=0 extents
  read -r cx cy cw ch <<<"$(xwininfo -id "$win" | sed -n \
    's/.*Absolute upper-left X: *//p;s/.*Absolute upper-left Y: *//p;s/^ *Width: *//p;s/^ *Height: *//p' |
    tr '\n' ' ')"
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
  [[ -n "$extents" ]] && IFS=', ' read -r left right top bottom <<<"$extents"
  echo "$((cx - left)) $((cy - top)) $((cw + left + right)) $((ch + top + bottom))"
}

# Fails unless the window manager keeps BOX above OWNER (WHAT names the box).
e2e_expect_owner() {
  local box=$1 owner=$2 what=$3 got
  got=$(e2e_owner_of "$box")
  [[ "$got" == "$owner" ]] || e2e_fail "$what belongs to window '$got', not $owner"
}

# Closes WIN with a click on the close button of its window-manager frame,
# at the right end of the title bar.
e2e_click_close_box() {
  local win=$1 x y w h cy
  read -r x y w h <<<"$(e2e_outer_geometry "$win")"
  cy=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
  ((cy - y > 4)) || e2e_fail "window $win has no title bar to click"
  xdotool mousemove $((x + w - 10)) $((y + (cy - y) / 2)) click 1
  sleep 0.5
  xdotool mousemove 1020 760
}
# The name (title) of a window.
e2e_window_name() { xdotool getwindowname "$1"; }

# e2e_expect_title WIN CAPTION: waits up to twenty seconds for the window's
# caption to read CAPTION.
e2e_expect_title() {
  local win=$1 want=$2
  e2e_titled() { [[ "$(e2e_window_name "$win")" == "$want" ]]; }
  e2e_until 20 e2e_titled || e2e_fail "caption is '$(e2e_window_name "$win")', expected '$want'"
}

# Waits for the program to end; fails after SECONDS.
e2e_wait_exit() {
  e2e_until "${1:-10}" e2e_program_ended
}
e2e_program_ended() { kill -0 "$E2E_PPID" 2>/dev/null && return 1; E2E_PPID=""; }

# Starts the accessibility (AT-SPI) bus on the session bus, as a desktop
# does for a screen reader, and makes Qt's bridge to it connect at once.
# The script must run inside a private session bus: e2e_in_session_bus
# "$@" first thing re-runs it inside one.
e2e_in_session_bus() {
  [[ -n "${E2E_SESSION_BUS:-}" ]] && return 0
  export E2E_SESSION_BUS=1
  rm -rf "$E2E_TMP"  # the run inside makes its own
  exec dbus-run-session -- bash "$0" "$@"
}
# A screen reader's side of the bus: pyatspi for the system's python, which
# the reader scripts (reader.py and those importing it) run on.
e2e_need_reader() {
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
    e2e_fail "python3-pyatspi is missing (scripts/install-deps.sh test installs it)"
}
e2e_start_accessibility_bus() {
  [[ -n "${E2E_SESSION_BUS:-}" ]] || e2e_fail "no private session bus (e2e_in_session_bus)"
  [[ -x /usr/libexec/at-spi-bus-launcher ]] ||
    e2e_fail "at-spi-bus-launcher is missing (scripts/install-deps.sh test installs at-spi2-core)"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
  E2E_BUSPID=$!
  e2e_bus_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
  }
  e2e_until 30 e2e_bus_owned ||
    e2e_fail "the accessibility bus did not start: $(cat "$E2E_TMP/at-spi.log")"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# On a Wayland desktop instead (E2E_SESSION=wayland or xwayland): that
# file's versions of the helpers above take their place.
case "${E2E_SESSION:-x}" in
  wayland | xwayland) source "$(dirname "${BASH_SOURCE[0]}")/wayland/lib.sh" ;;
  x) ;;
  *) e2e_fail "E2E_SESSION is '$E2E_SESSION': x, wayland or xwayland" ;;
esac
