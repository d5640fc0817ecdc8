#!/usr/bin/env bash
# Runs the Windows programs as a village office would: Tovalek.exe and
# Morunda.dll of the Windows build (build-win/update) under Wine, on an X
# display of their own (Xvfb), driven by keys with xdotool, on copies of the
# village fixture; the Linux build's wine_tests (tests/wine) drive them and
# check the files with our reader and mdb-export. Screenshots of the windows
# go to $NUVADRI_WINE_SHOTS (default build-win/shots).
#
# Called by tools/windows-test.sh after the Windows build; skips with a
# message when Xvfb, xdotool or the Windows programs are missing. Every wait
# has a limit, and the display and Wine are ended whatever happens.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Wine process tests skipped: Xvfb or xdotool missing (tools/setup.sh installs them)"
  exit 0
fi
update=$PWD/build-win/update
if [ ! -f "$update/Tovalek.exe" ] || [ ! -f "$update/Morunda.dll" ]; then
  echo "Wine process tests skipped: the Windows build has no Tovalek.exe and Morunda.dll"
  exit 0
fi

# The Linux test program that drives them.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target wine_tests >/dev/null

export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  timeout 300 wineboot -i >/dev/null 2>&1
fi

source tools/own-display.sh
finish() {
  timeout 30 wineserver -k 2>/dev/null || true
  end_own_display
}
trap finish EXIT
if ! own_display; then
  echo "Wine process tests: Xvfb did not start" >&2
  exit 1
fi
start_unmanaged_wine

export NUVADRI_WINDOWS_UPDATE=$update
export NUVADRI_WINDOWS_STAND_IN=$PWD/build-win/apps/Pelindra.exe
export NUVADRI_WINDOWS_HOLDER=$PWD/build-win/tests/errors_holding_program.exe
export NUVADRI_WINE_SHOTS="${NUVADRI_WINE_SHOTS:-$PWD/build-win/shots}"
start=$(date +%s)
timeout 1800 build/tests/wine_tests "$@"
echo "Wine process tests: $(($(date +%s) - start)) s; screenshots in $NUVADRI_WINE_SHOTS"
