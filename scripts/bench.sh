#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them all. bench_window
# drives the real main window with keys sent through an X server, so it runs
# on the xcb platform in a private Xvfb with openbox, twice: as is, and with
# the accessibility (AT-SPI) bus up and Qt's bridge to it on. The others run
# offscreen. Extra arguments go to every benchmark program; without any,
# bench_window's files of one 200 MB line are also opened, each kind in a
# process of its own, so that one that crashes leaves the others.
#
# --large (anywhere among the arguments; not passed on) adds the outline
# of 10,000,000 nodes to bench_window's sizes (KARMOLA_BENCH_LARGE=1):
# its file alone is 320 MB, and Save writes it twice more, so the scratch
# folder needs a few GB free.
# --print (likewise) runs the print benchmark instead: a 1,000,000-node
# outline printed from the real window through the print dialog to a private
# CUPS queue, against lp of the same lines (several minutes; needs root for
# the private CUPS server; KARMOLA_PRINT_NODES sets another size).
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
print=0
for arg in "$@"; do
  if [[ "$arg" == --large ]]; then
    export KARMOLA_BENCH_LARGE=1
  elif [[ "$arg" == --print ]]; then
    print=1
  else
    args+=("$arg")
  fi
done
set -- "${args[@]+"${args[@]}"}"
if [[ $print == 1 ]]; then
  ./scripts/install-deps.sh bench
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARMOLA_BENCH=ON -DBUILD_TESTING=OFF
  cmake --build build-bench -j "$(nproc)" --target bench_print_window
  exec ./scripts/bench-print.sh build-bench/bench/bench_print_window "$@"
fi
./scripts/install-deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARMOLA_BENCH=ON -DBUILD_TESTING=OFF
cmake --build build-bench -j "$(nproc)"

# Scratch files of the benchmarks (the 200 MB files among them) go here and
# are removed at the end, even after a benchmark crashed.
scratch=$(mktemp -d)
source scripts/private-x.sh
cleanup() {
  [[ -n "$OPENBOX_PID" ]] && kill "$OPENBOX_PID" 2>/dev/null || true
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export TMPDIR="$scratch"
if [[ "${KARMOLA_BENCH_LARGE:-}" == 1 ]]; then
  free_kb=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
  if ((free_kb < 3 * 1024 * 1024)); then
    echo "--large needs 3 GB free in $scratch; $((free_kb / 1024)) MB are" >&2
    exit 1
  fi
fi

window=build-bench/bench/bench_window
for b in build-bench/bench/bench_*; do
  [[ -f "$b" && -x "$b" && "$b" != "$window" && "$b" != */bench_print_window ]] || continue
  echo "== $b"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" "$@"
done
[[ -x "$window" ]] || exit 0

# Xvfb on a display it picks itself, then openbox.
private_x_start "$scratch"

# Runs bench_window with its arguments; a crash is reported and the runs go on.
run_window() {
  local status=0
  QT_QPA_PLATFORM=xcb "$window" "$@" || status=$?
  [[ $status -eq 0 ]] || echo "!! bench_window $* ended with status $status"
}

# The same as under a screen reader: in an X server of its own with openbox,
# inside a private session bus with the accessibility bus up and Qt's bridge
# to it on (the tests' script for it); the benchmark prints accessible=1
# when Qt's accessibility is really active.
run_window_accessible() {
  local status=0
  bash tests/toolkit/on-accessibility-bus.sh "$window" "$@" || status=$?
  [[ $status -eq 0 ]] || echo "!! bench_window $* (accessibility bus) ended with status $status"
}

long_kinds=(letter cyrillic random words)

# run_all RUNNER LABEL [ARGS...]: the benchmark with the arguments, then,
# without any, each kind of 200 MB line in a process of its own.
run_all() {
  local runner=$1 label=$2
  shift 2
  echo "== $window ($label)"
  "$runner" "$@"
  [[ $# -eq 0 ]] || return 0
  for kind in "${long_kinds[@]}"; do
    echo "== $window ($label): one 200 MB line, $kind"
    "$runner" --benchmark_filter="LongLine/$kind/"
  done
}

run_all run_window "xcb, openbox" "$@"
run_all run_window_accessible "xcb, openbox, accessibility bus" "$@"
