# Shared by the end-to-end tests: a private X server, the program started in
# it, and small helpers over xdotool. Source it, then call e2e_start_x and
# e2e_start_program PROGRAM [ARGS...]; everything is stopped on exit.
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_XPID=""
E2E_PPID=""

e2e_cleanup() {
  [[ -n "$E2E_PPID" ]] && kill "$E2E_PPID" 2>/dev/null || true
  [[ -n "$E2E_XPID" ]] && kill "$E2E_XPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${DISPLAY:-}" ]] && command -v import >/dev/null; then
    local shot="${E2E_SHOT_DIR:-/tmp}/e2e-fail-$$.png"
    import -window root "$shot" 2>/dev/null && echo "screen at failure: $shot" >&2
  fi
  exit 1
}

# Starts Xvfb on a display it picks itself (safe when tests run in
# parallel) and exports DISPLAY.
e2e_start_x() {
  local d=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_TMP/display" >/dev/null 2>&1 &
  E2E_XPID=$!
  for _ in $(seq 100); do
    d=$(tr -dc '0-9' <"$E2E_TMP/display" 2>/dev/null || true)
    [[ -n "$d" && -e /tmp/.X11-unix/X$d ]] && break
    sleep 0.1
  done
  [[ -n "$d" && -e /tmp/.X11-unix/X$d ]] || e2e_fail "Xvfb did not start"
  export DISPLAY=":$d"
  export QT_QPA_PLATFORM=xcb
}

# Starts the program in the X server, with its output in $E2E_TMP/program.log.
e2e_start_program() {
  "$@" >"$E2E_TMP/program.log" 2>&1 &
  E2E_PPID=$!
  e2e_wait_window "Karmola-" 15 >/dev/null || e2e_fail "the main window did not appear"
}

# Prints the id of the first visible window whose name matches REGEX, waiting
# up to SECONDS for it; fails (status 1) when none appears.
e2e_wait_window() {
  local regex=$1 seconds=${2:-10} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1 || true)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits until no visible window matches REGEX.
e2e_wait_gone() {
  local regex=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Activates the window and sends keys to it (xdotool key names).
e2e_keys() {
  local win=$1; shift
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  xdotool key --delay 80 "$@"
  sleep 0.3
}

# Types text into the focused window.
e2e_type() {
  xdotool type --delay 30 "$1"
  sleep 0.3
}

# The name (title) of a window.
e2e_window_name() { xdotool getwindowname "$1"; }

# e2e_expect_title WIN CAPTION: waits up to five seconds for the window's
# caption to read CAPTION.
e2e_expect_title() {
  local win=$1 want=$2 got
  for _ in $(seq 50); do
    got=$(e2e_window_name "$win")
    [[ "$got" == "$want" ]] && return 0
    sleep 0.1
  done
  e2e_fail "caption is '$got', expected '$want'"
}

# Waits for the program to end; fails after SECONDS.
e2e_wait_exit() {
  local seconds=${1:-10}
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$E2E_PPID" 2>/dev/null || { E2E_PPID=""; return 0; }
    sleep 0.1
  done
  return 1
}
