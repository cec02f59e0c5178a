#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time, starting from the seeds beside
# this script. The corpus it grows stays in a scratch folder; an input that
# crashes is kept in the current folder and fails the run.
# Usage: run-fuzzer.sh FUZZER SECONDS
set -euo pipefail
fuzzer=$1
seconds=${2:-60}
seeds="$(cd "$(dirname "$0")" && pwd)/seeds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$seeds"/* "$work"/
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="./fuzz-crash-" "$work"
