#!/usr/bin/env bash
# Builds and runs every test: once as shipped, once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVADRI_SANITIZE=ON \
  -DNUVADRI_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# The sanitizers run the unit and program tests; the slow entries (killed
# runs, the whole chain on the village fixture) run in the plain build only.
ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE slow
