#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARMOLA_BENCH=ON -DBUILD_TESTING=OFF
cmake --build build-bench -j "$(nproc)"
for b in build-bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $b"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" "$@"
done
