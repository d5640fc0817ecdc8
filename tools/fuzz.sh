#!/usr/bin/env bash
# Builds the database fuzzer with clang and runs it for SECONDS (default 60),
# seeded with the small Access files of ../shared/fixtures when present.
# Usage: tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNUVADRI_FUZZ=ON -DNUVADRI_GUI=OFF -DNUVADRI_TESTS=OFF -DNUVADRI_BENCH=OFF >/dev/null
cmake --build build-fuzz --target jet_open_fuzz
corpus=build-fuzz/corpus
mkdir -p "$corpus"
shared=${NUVADRI_SHARED:-../shared}
if [ -d "$shared/fixtures/access" ]; then
  find "$shared/fixtures/access" "$shared/fixtures/peer" -name '*.mdb' -size -300k \
    -exec cp -n {} "$corpus/" \;
else
  echo "fuzz: no fixtures at $shared/fixtures, starting from an empty corpus"
fi
build-fuzz/fuzz/jet_open_fuzz "$corpus" -max_total_time="$seconds" -max_len=400000 \
  -rss_limit_mb=4096 -timeout=20 -print_final_stats=1 2>&1 | tail -25
