#!/usr/bin/env bash
# Builds the programs and starts the review program in a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
demo=demo/village
rm -rf "$demo"
mkdir -p "$demo"
cmake --install build --prefix "$demo" >/dev/null
cd "$demo"
exec ./Tovalek.exe
