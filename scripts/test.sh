#!/usr/bin/env bash
# Builds Karmola and runs every test: the full build with all tests, the
# outline tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the outline reader's fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test

jobs=$(nproc)
fuzz_seconds=${KARMOLA_FUZZ_SECONDS:-60}

echo "== build and test"
cmake -S . -B build -G Ninja -DKARMOLA_WERROR=ON -DBUILD_TESTING=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== outline tests with ASan and UBSan"
cmake -S . -B build-asan -G Ninja -DKARMOLA_OUTLINE_ONLY=ON -DKARMOLA_SANITIZE=ON -DKARMOLA_WERROR=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing the outline reader for ${fuzz_seconds}s"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKARMOLA_OUTLINE_ONLY=ON -DKARMOLA_FUZZ=ON \
  -DBUILD_TESTING=OFF -DKARMOLA_WERROR=ON
cmake --build build-fuzz -j "$jobs"
./tests/fuzz/run-fuzzer.sh build-fuzz/tests/fuzz/fuzz_outline_reader "$fuzz_seconds"
