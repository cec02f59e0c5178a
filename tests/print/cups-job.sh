#!/usr/bin/env bash
# Runs CupsJobTest against a CUPS server of its own (scripts/private-cups.sh)
# with three stopped queues, so that every job stays in the spool with its
# attributes and document: "Duplex", a PostScript printer with a duplexer;
# "Simplex", the same printer without one; "Gone", which the test deletes
# while a QPrinter still names it. Needs root to start the server; skips
# (77) otherwise. Usage: cups-job.sh PATH-TO-CupsJobTest [TEST ARGS...]
set -euo pipefail
test_program=$1
shift

if [[ $EUID -ne 0 ]]; then
  echo "SKIP: the test starts its own CUPS server and needs root (running as $(id -un))"
  exit 77
fi
for tool in /usr/sbin/cupsd lpadmin cupsdisable; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done

source "$(dirname "$0")/../../scripts/private-cups.sh"
work=$(mktemp -d)
chmod 0755 "$work"
trap 'private_cups_stop; rm -rf "$work"' EXIT
private_cups_start "$work/cups" yes

add_queue() {
  local name=$1
  shift
  # (lpadmin warns that printer drivers are deprecated: not an error here)
  lpadmin -p "$name" -v file:/dev/null -m drv:///sample.drv/generic.ppd -E "$@" 2>"$work/lpadmin.err" ||
    { echo "FAIL: lpadmin could not add $name: $(cat "$work/lpadmin.err")" >&2; exit 1; }
  cupsdisable "$name"
}
add_queue Duplex -o Option1=True
add_queue Simplex
add_queue Gone

CUPS_JOB_TEST_SPOOL="$work/cups/spool" "$test_program" "$@"
