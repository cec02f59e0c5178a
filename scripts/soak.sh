#!/usr/bin/env bash
# Runs the whole test suite of the full build again and again while every
# core is kept busy by a CPU load beside it, and prints how often each test
# failed. A test that fails here but not on an idle machine is waiting for
# a time instead of for what it needs.
#   soak.sh [RUNS] [CTEST ARGS...]     RUNS defaults to 20
# The build is brought up to date first (in build/, as test.sh makes it).
# Exits non-zero when any run had a failure. Each failed run's ctest output
# is kept in build/soak/run-N.log.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
[[ $# -gt 0 ]] && shift
./scripts/install-deps.sh test
command -v stress-ng >/dev/null || { echo "stress-ng is missing" >&2; exit 2; }

jobs=$(nproc)
cmake -S . -B build -G Ninja -DKARMOLA_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"

logs=build/soak
rm -rf "$logs"
mkdir -p "$logs"
stress-ng --cpu "$jobs" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

declare -A failures=()
failed_runs=0
for run in $(seq "$runs"); do
  start=$SECONDS
  status=0
  ctest --test-dir build --output-on-failure -j "$jobs" "$@" >"$logs/run-$run.log" 2>&1 || status=$?
  summary=$(grep -E '^[0-9]+% tests passed' "$logs/run-$run.log" || echo "no summary (status $status)")
  echo "run $run/$runs: $summary, $((SECONDS - start)) s"
  if [[ $status -ne 0 ]]; then
    failed_runs=$((failed_runs + 1))
    while read -r name; do
      [[ -n "$name" ]] || continue
      failures[$name]=$((${failures[$name]:-0} + 1))
      echo "  failed: $name"
    done < <(sed -n 's/^[0-9]*:\([^:]*\)$/\1/p' build/Testing/Temporary/LastTestsFailed.log 2>/dev/null)
  else
    rm -f "$logs/run-$run.log"
  fi
done

echo "== failures per test in $runs runs under load"
if [[ ${#failures[@]} -eq 0 ]]; then
  echo "none"
else
  for name in "${!failures[@]}"; do echo "${failures[$name]} $name"; done | sort -rn
fi
echo "$((runs - failed_runs)) passed, $failed_runs failed: runs"
[[ $failed_runs -eq 0 ]]
