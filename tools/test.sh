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
# The killed-run test refreshes the village twice per kill: a few kills
# under the sanitizers, all fifty in the plain run.
NUVADRI_KILL_MOMENTS=4 ctest --test-dir build-asan --output-on-failure -j"$jobs"
