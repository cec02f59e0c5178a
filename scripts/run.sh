#!/usr/bin/env bash
# Builds Karmola (the program only, no tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF
cmake --build build -j "$(nproc)" --target karmola
exec ./build/src/main/karmola "$@"
