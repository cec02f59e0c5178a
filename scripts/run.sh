#!/usr/bin/env bash
# Builds Karmola and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target karmola
exec ./build/src/main/karmola "$@"
