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
cleanup() {
  for pid in "${OPENBOX_PID:-}" "${XVFB_PID:-}" "${CUPSD_PID:-}"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

source scripts/private-cups.sh
source scripts/private-x.sh
private_cups_start "$scratch/cups" yes
# The cups-pdf driver's queue, its output into a scratch file rather than
# into a user's ~/PDF.
lpadmin -p KarmolaBenchPDF -v "file://$scratch/printed.pdf" -P "$ppd" -E 2>/dev/null
lpadmin -d KarmolaBenchPDF

private_x_start "$scratch"

export HOME="$scratch/home" TMPDIR="$scratch"
mkdir -p "$HOME"
QT_QPA_PLATFORM=xcb "$program" "$@"
