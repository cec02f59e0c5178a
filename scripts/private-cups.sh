# Sourced: private_cups_start FOLDER [FILE_DEVICE] starts a CUPS server of
# its own with its configuration, spool and socket in FOLDER (which must
# exist), reached through CUPS_SERVER (exported); the machine's CUPS is
# never used. FILE_DEVICE "yes" lets queues print to file: URIs. Sets
# CUPSD_PID; private_cups_stop stops it. Fails, with the server's last log
# lines, when it does not start. Needs root.
CUPSD_PID=""
private_cups_start() {
  local spooler=$1 file_device=${2:-no}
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
Printcap $spooler/printcap
CONF
  [[ "$file_device" == yes ]] && echo "FileDevice Yes" >>"$spooler/cups-files.conf"
  cp "$spooler/cupsd.conf" "$spooler/etc/"
  /usr/sbin/cupsd -f -c "$spooler/cupsd.conf" -s "$spooler/cups-files.conf" &
  CUPSD_PID=$!
  export CUPS_SERVER="$spooler/cups.sock"
  for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && return 0
    sleep 0.1
  done
  echo "the CUPS server did not start: $(tail -5 "$spooler/log/error_log" 2>/dev/null)" >&2
  return 1
}

# Stops the server that private_cups_start started, when it still runs.
private_cups_stop() {
  if [[ -n "$CUPSD_PID" ]]; then
    kill "$CUPSD_PID" 2>/dev/null || true
    wait "$CUPSD_PID" 2>/dev/null || true
    CUPSD_PID=""
  fi
}
