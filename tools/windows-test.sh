#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 for x86-64 (folder build-win) and
# runs their tests and the programs under Wine; then builds the shipped 32-bit
# programs (folder build-win32: tests compiled, not run, since these machines
# run no 32-bit Windows program), lays out and packs their update folder, and
# checks the programs of both builds statically. Installs nothing:
# tools/setup.sh puts MinGW-w64 and Wine on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# A Wine prefix of our own, made once; no prompts for Mono or Gecko, no
# noise on the console, no display needed for console programs. The window
# tests get an Xvfb display of their own afterwards.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# Optimised as shipped, without debug information: nothing here reads it, and
# it costs about a third of the compile time and most of the link time.
optimised=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  "${optimised[@]}" "${launcher[@]}" >/dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi

source tools/own-display.sh
finish() {
  timeout 30 wineserver -k 2>/dev/null || true
  end_own_display
}
trap finish EXIT

start=$(date +%s)
cmake --build build-win -j"$jobs"
built=$(date +%s)
ctest --test-dir build-win --output-on-failure -j"$jobs" -E '^desk_win32_tests$'
tested=$(date +%s)
timeout 30 wineserver -k 2>/dev/null || true

# The Win32 window tests draw real windows: on a display of their own, with
# Wine's server and desktop started afresh on it. There they must run (a
# test that finds no display fails instead of skipping).
if ! command -v Xvfb >/dev/null; then
  echo "Win32 window tests skipped: Xvfb missing (tools/setup.sh installs it)"
elif own_display; then
  start_unmanaged_wine
  NUVADRI_WIN32_DISPLAY=required ctest --test-dir build-win --output-on-failure \
    -R '^desk_win32_tests$'
  timeout 30 wineserver -k 2>/dev/null || true
  end_own_display
  unset DISPLAY
else
  echo "Win32 window tests: Xvfb did not start" >&2
  exit 1
fi
windowed=$(date +%s)

rm -rf build-win/update
cmake --install build-win --prefix build-win/update --strip >/dev/null
echo "Windows build: $((built - start)) s; tests under Wine: $((tested - built)) s;" \
  "window tests: $((windowed - tested)) s"
echo "The update folder (build-win/update), stripped:"
(cd build-win/update && find . -type f -printf '  %-22p %10s bytes\n' | sort)

# The programs as processes on the village fixture, driven by keys.
bash tools/wine-process-test.sh

# The shipped 32-bit programs. Their Sarokim.dll is written by the Linux
# build's make_reference (the same bytes the Windows one writes).
start=$(date +%s)
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build build --target make_reference >/dev/null
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  "${optimised[@]}" -DNUVADRI_MAKE_REFERENCE="$PWD/build/apps/make_reference" \
  "${launcher[@]}" >/dev/null
cmake --build build-win32 -j"$jobs"
rm -rf build-win32/update
cmake --install build-win32 --prefix build-win32/update --strip >/dev/null
(cd build-win32 && cpack >/dev/null)
echo "32-bit Windows build: $(($(date +%s) - start)) s; the update folder (build-win32/update):"
(cd build-win32/update && find . -type f -printf '  %-22p %10s bytes\n' | sort)
ls -l build-win32/Nuvadri-update-*-win32.zip

# Both builds' programs as Windows 7 would load them.
bash tools/check-programs.sh build-win32/update i386 build-win/update amd64
