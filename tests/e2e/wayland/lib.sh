# The end-to-end tests' desktop as a Wayland session: a private weston
# (headless, drawn in memory) with its desktop shell, and the program on it
# either natively (Qt's Wayland plugin) or through XWayland. Sourced by
# ../lib.sh when E2E_SESSION is "wayland" or "xwayland"; it takes the place
# of that file's X server and of its helpers that send input or look at
# windows, so that a script written against them runs on either desktop.
#
# Input is real: the weston module karmola-weston-input.so adds a seat with
# a keyboard and a pointer, and wlinput.py presses its keys and buttons.
# The keys reach the program through the compositor, its keyboard focus and
# the platform plugin, as a person's do. The compositor also answers which
# surface has the keyboard and which surfaces are shown; a window is known
# by its title, the only name Wayland gives it.

E2E_WL_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_WESTON_PID=""
wlinput() { /usr/bin/python3 "$E2E_WL_DIR/wlinput.py" "$@"; }

e2e_wl_cleanup() {
  [[ -n "$E2E_PPID" ]] && kill -KILL "$E2E_PPID" 2>/dev/null || true
  [[ -n "$E2E_WESTON_PID" ]] && kill "$E2E_WESTON_PID" 2>/dev/null || true
  [[ -n "$E2E_BUSPID" ]] && kill "$E2E_BUSPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_wl_cleanup EXIT
e2e_cleanup() { e2e_wl_cleanup; }

# wl_shot PNG: the whole output as the compositor shows it.
wl_shot() {
  local out=$1 dir
  dir=$(mktemp -d "$E2E_TMP/shot.XXXXXX")
  (cd "$dir" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$dir"/wayland-screenshot-*.png "$out" && rmdir "$dir"
}

e2e_fail() {
  [[ -n "${E2E_DEBUG:-}" ]] && cat "$E2E_TMP/program.log" >&2
  echo "FAIL: $*" >&2
  if [[ -n "$E2E_WESTON_PID" ]]; then
    local shot="${E2E_SHOT_DIR:-/tmp}/e2e-fail-$BASHPID.png"
    wl_shot "$shot" && echo "screen at failure: $shot" >&2
    echo "windows: $(wlinput windows 2>/dev/null | tr '\n' ';')" >&2
    echo "focus: $(wlinput focus 2>/dev/null)" >&2
  fi
  exit 1
}

# Starts weston with the input module, in a runtime folder and on a socket
# of its own, and waits until it takes clients; for E2E_SESSION=xwayland
# also its X server, on whatever display it picked. Sets QT_QPA_PLATFORM
# for the program. (The name is the X desktop's, which scripts call.)
e2e_start_x() {
  local module=${KARMOLA_WESTON_INPUT_MODULE:-}
  [[ -n "$module" && -f "$module" ]] ||
    e2e_fail "the weston input module is missing (KARMOLA_WESTON_INPUT_MODULE='$module')"
  command -v weston >/dev/null || e2e_fail "weston is missing (scripts/install-deps.sh test installs it)"
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  export WAYLAND_DISPLAY="karmola-$BASHPID"
  export KARMOLA_WESTON_INPUT="$E2E_TMP/input"
  unset DISPLAY
  # A keyboard with the Latin and the Russian layout, Caps Lock between
  # them, that repeats no key (e2e_open_popup holds one as long as the
  # program takes); no panel, so that windows sit where the shell alone
  # puts them; no on-screen keyboard over the windows whenever a text field
  # has the keyboard, as on a desktop with a real keyboard.
  cat >"$E2E_TMP/weston.ini" <<'EOF'
[core]
idle-time=0
[keyboard]
keymap_layout=us,ru
keymap_options=grp:caps_toggle
repeat-rate=0
[input-method]
path=
[shell]
panel-position=none
background-color=0xff204060
locking=false
EOF
  local xwayland=()
  [[ "$E2E_SESSION" == xwayland ]] && xwayland=(--xwayland)
  # --debug lets weston-screenshooter take pictures of the output.
  weston --config="$E2E_TMP/weston.ini" --backend=headless-backend.so --use-pixman \
    --width=1024 --height=768 --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug \
    --modules="$module" "${xwayland[@]}" --log="$E2E_TMP/weston.log" >/dev/null 2>&1 &
  E2E_WESTON_PID=$!
  e2e_wl_taking_clients() {
    kill -0 "$E2E_WESTON_PID" 2>/dev/null || e2e_fail "weston ended: $(cat "$E2E_TMP/weston.log")"
    [[ -p "$KARMOLA_WESTON_INPUT" ]] && weston-info >/dev/null 2>&1
  }
  e2e_until 30 e2e_wl_taking_clients || e2e_fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
  wlinput move 1020 760
  if [[ "$E2E_SESSION" == xwayland ]]; then
    local d=""
    e2e_wl_x_display() {
      d=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_TMP/weston.log" | tail -n 1)
      [[ -n "$d" ]]
    }
    e2e_until 30 e2e_wl_x_display || e2e_fail "weston started no X server: $(cat "$E2E_TMP/weston.log")"
    export DISPLAY="$d"
    # XWayland starts at its first client; this one waits until it answers.
    e2e_until 30 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 ||
      e2e_fail "weston's X server did not answer: $(cat "$E2E_TMP/weston.log")"
    export QT_QPA_PLATFORM=xcb
  else
    export QT_QPA_PLATFORM=wayland
  fi
}

# The titles of the top-level windows shown, top first.
wl_titles() {
  wlinput windows | sed -n "s/^top-level window '\(.*\)'\( of [^\t]*\)\?\t.*/\1/p"
}
# The title of the window with the keyboard; empty when a surface without
# one (a popup) or none has it.
wl_focus_title() {
  wlinput focus | sed -n "s/^top-level window '\(.*\)'\( of .*\)\?$/\1/p"
}

# As on X, but the "id" printed is the window's title.
e2e_wait_window() {
  local regex=$1 seconds=${2:-10} title=""
  e2e_wl_window_shown() { title=$(wl_titles | grep -E -m1 -- "$regex" || true); [[ -n "$title" ]]; }
  e2e_until "$seconds" e2e_wl_window_shown || return 1
  echo "$title"
}
e2e_wait_gone() {
  local regex=$1 seconds=${2:-10}
  e2e_wl_window_gone() { ! wl_titles | grep -E -q -- "$regex"; }
  e2e_until "$seconds" e2e_wl_window_gone
}

# A client cannot take the keyboard under Wayland, and a test may not either:
# WIN must have it already (the compositor gives it to a new window, and
# back to the owner of a closed one); the wait is for the compositor.
# The main window is known by its title's start, which stays while the
# rest names the file of the moment.
# Natively a window that has the keyboard is the active window for Qt only
# once it has taken the compositor's activated state, a moment after the
# keyboard's focus came; keys in between reach a window Qt does not yet
# take for active (a lone Alt pressed then once left the menu bar closed).
# A person sees the title bar turn active before typing; the test asks the
# compositor whether the window has acknowledged and drawn the state.
e2e_wl_shows_active() {
  [[ "$E2E_SESSION" != wayland || "$(wlinput active)" == active ]]
}
e2e_has_keyboard() {
  local focus
  focus=$(wl_focus_title)
  [[ "$focus" == "$1" || ("$1" == Karmola-* && "$focus" == Karmola-*) ]] && e2e_wl_shows_active
}
e2e_keys() {
  local win=$1; shift
  e2e_until 20 e2e_has_keyboard "$win" ||
    e2e_fail "window '$win' does not have the keyboard ('$(wlinput focus)' has)"
  (($#)) || return 0
  wlinput key "$@"
  sleep 0.3
}
# A popup (an open menu) has the keyboard in its window's stead.
e2e_keyboard_on_a_window() {
  local focus
  focus=$(wlinput focus)
  [[ -n "$focus" ]] || return 1
  [[ "$focus" != "top-level window"* ]] || e2e_wl_shows_active
}
e2e_wait_keyboard() {
  e2e_until 20 e2e_keyboard_on_a_window || e2e_fail "no window has the keyboard"
}
e2e_press() {
  e2e_wait_keyboard
  wlinput key "$@"
  sleep 0.3
}
e2e_press_alt() {
  e2e_wait_keyboard
  wlinput tap-alt
  sleep 0.3
}
e2e_type() {
  e2e_wait_keyboard
  wlinput type --delay 30 "$1"
  sleep 0.3
}
e2e_type_slowly() {
  e2e_wait_keyboard
  wlinput type --delay 90 "$1"
  sleep 0.8
}

# e2e_open_popup KEY: as on X. Natively the key is held until the popup
# shows: weston gives a popup the seat's input only when the program asks
# with the serial of the seat's latest event, and dismisses it at once
# otherwise, so a key let go before the program has handled it (busy for a
# moment, or with a screen reader's bridge holding every key until the
# reader has seen it) closes the menu it opened. A person's key stays down
# longer than the tests' taps.
e2e_open_popup() {
  e2e_wait_keyboard
  if [[ "$E2E_SESSION" == xwayland ]]; then
    wlinput key "$1"
  else
    wlinput open-popup "$1" || return 1
  fi
  e2e_wait_popup 20
}
# e2e_type_until_popup TEXT: TEXT typed as by e2e_type_slowly, then a popup
# (a completion list) is shown; status 1 when none is. Natively the last
# key is held until one is, for the reason above: the list may have shown
# and been dismissed at any key before.
e2e_type_until_popup() {
  e2e_wait_keyboard
  if [[ "$E2E_SESSION" == xwayland ]]; then
    wlinput type --delay 90 "$1"
  else
    wlinput type --delay 90 "${1%?}"
    wlinput open-popup --any "${1: -1}" || return 1
  fi
  e2e_wait_popup 5
}
# The program's popups shown (menus, lists, tooltips): natively the
# surfaces with the popup role; through XWayland the X windows that no
# window manager frames (override-redirect).
e2e_popups() {
  if [[ "$E2E_SESSION" == xwayland ]]; then
    local w
    for w in $(xdotool search --onlyvisible --class karmola 2>/dev/null || true); do
      xwininfo -id "$w" -stats 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$w"
    done
    # The compositor shows such a window a moment longer than X has it
    # mapped: a surface of weston's X server without a title.
    wlinput windows | grep $'^\t' || true
  else
    wlinput windows | grep '^xdg_popup' || true
  fi
  return 0
}

# The close request as the compositor sends it when its close button or
# key is used: WIN must have the keyboard.
e2e_click_close_box() {
  local win=$1
  e2e_until 20 e2e_has_keyboard "$win" || e2e_fail "window '$win' does not have the keyboard to close"
  wlinput close
  sleep 0.5
}
e2e_window_name() { printf '%s\n' "$1"; }
e2e_expect_title() {
  local want=$2
  e2e_wl_titled() { wl_titles | grep -F -x -q -- "$want"; }
  e2e_until 20 e2e_wl_titled || e2e_fail "no window is titled '$want' ($(wl_titles | tr '\n' ';'))"
}
# e2e_open WIN PATH: as on X; afterwards the window's title is the new one.
e2e_open() {
  local win=$1 path=$2
  e2e_keys "$win" ctrl+o
  e2e_answer_file_dialog "Открыть|Open" "$path"
  e2e_expect_title "$win" "Karmola-[$path]"
}

# What has no meaning under Wayland: a window's owner as X tells it, its
# frame, a picture of one window.
e2e_expect_owner() { e2e_fail "e2e_expect_owner: no window owners under Wayland"; }
e2e_outer_geometry() { e2e_fail "e2e_outer_geometry: no window frames under Wayland"; }
e2e_hint_after() { e2e_fail "e2e_hint_after: no window pictures under Wayland"; }
