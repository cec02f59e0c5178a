# Sourced: private_x_start FOLDER starts Xvfb on a display it picks itself
# (written to FOLDER/display once the server takes clients) and openbox on
# it, as the end-to-end tests do (tests/e2e/lib.sh); sets DISPLAY and the
# pids XVFB_PID and OPENBOX_PID for the caller to stop. Fails, with a
# message, when either does not start.
XVFB_PID=""
OPENBOX_PID=""
private_x_start() {
  local folder=$1 d=""
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    d=$(tr -dc '0-9' <"$folder/display" 2>/dev/null || true)
    [[ -n "$d" && -e /tmp/.X11-unix/X$d ]] && break
    sleep 0.1
  done
  [[ -n "$d" && -e /tmp/.X11-unix/X$d ]] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$d"
  openbox >"$folder/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$OPENBOX_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start: $(cat "$folder/openbox.log")" >&2
  return 1
}
