#!/usr/bin/env bash
# Builds the programs, writes a fresh sample village into demo/village (its
# newcomers arrive in the current month, so there is always something to
# review), lays the update (Tovalek.exe, Morunda.dll) and the demo's
# Pelindra.exe stand-in into it with the sample's own small Sarokim.dll, and
# starts the review program there.
# The hidden backup of the mover database goes below demo/drive_c, which
# stands for drive C: while the demo runs. NUVADRI_BUILD names another build
# folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NUVADRI_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Tovalek Morunda Pelindra make_village sarokim jet-dump
demo=$PWD/demo/village
drive_c=$PWD/demo/drive_c
rm -rf "$demo" "$drive_c"
"$build/apps/make_village" "$demo" --drive-c "$drive_c"
cmake --install "$build" --prefix "$demo" >/dev/null
cmake --install "$build" --prefix "$demo" --component demo >/dev/null
# The update ships the official lists; the demo's invented village is refreshed
# from its own small invented source, so that its places stay in its lists.
rm -f "$demo/Sarokim.dll"
"$build/apps/make_village" --reference "$demo/Sarokim.dll"
export NUVADRI_DRIVE_C=$drive_c
cd "$demo"
exec ./Tovalek.exe
