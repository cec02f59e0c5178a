#!/usr/bin/env bash
# Runs the print benchmark (bench_print_window) with a private CUPS server,
# whose default queue uses the cups-pdf driver and writes into a scratch
# file, and a private Xvfb with openbox. The machine's own CUPS is never
# used. Usage: bench-print.sh [BENCH_PROGRAM [ARGS...]]; needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build-bench/bench/bench_print_window}
shift || true
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for need in /usr/sbin/cupsd "$ppd" "$program"; do
  [[ -e "$need" ]] || { echo "$need is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
chmod 0755 "$scratch"
cupsd_pid="" xpid="" wmpid=""
cleanup() {
  for pid in "$wmpid" "$xpid" "$cupsd_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

spooler="$scratch/cups"
mkdir -p "$spooler"/{etc,spool/tmp,cache,state,log}
chmod 0755 "$spooler"
cat >"$spooler/cupsd.conf" <<CONF
LogLevel warn
Listen $spooler/cups.sock
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$spooler/cups-files.conf" <<CONF
ServerRoot $spooler/etc
RequestRoot $spooler/spool
TempDir $spooler/spool/tmp
CacheDir $spooler/cache
StateDir $spooler/state
ErrorLog $spooler/log/error_log
AccessLog $spooler/log/access_log
PageLog $spooler/log/page_log
SystemGroup root
FileDevice Yes
CONF
cp "$spooler/cupsd.conf" "$spooler/etc/"
/usr/sbin/cupsd -f -c "$spooler/cupsd.conf" -s "$spooler/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER="$spooler/cups.sock"
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || { echo "the CUPS server did not start" >&2; exit 1; }
# The cups-pdf driver's queue, its output into a scratch file rather than
# into a user's ~/PDF.
lpadmin -p KarmolaBenchPDF -v "file://$scratch/printed.pdf" -P "$ppd" -E 2>/dev/null
lpadmin -d KarmolaBenchPDF

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
xpid=$!
d=""
for _ in $(seq 100); do
  d=$(tr -dc '0-9' <"$scratch/display" 2>/dev/null || true)
  [[ -n "$d" && -e /tmp/.X11-unix/X$d ]] && break
  sleep 0.1
done
[[ -n "$d" && -e /tmp/.X11-unix/X$d ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$d"
openbox >"$scratch/openbox.log" 2>&1 &
wmpid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

export HOME="$scratch/home" TMPDIR="$scratch"
mkdir -p "$HOME"
QT_QPA_PLATFORM=xcb "$program" "$@"
