#!/usr/bin/env bash
# Checks the Windows programs of an update folder as built, without running
# them: machine, GUI or console, imports only of what Windows 7 exports by
# name without a manifest (tools/windows7-imports.txt), no manifest, a
# VERSIONINFO for the two programs, no installer word in names or version
# strings. The checker is a program of the Linux build (tests/pe/check).
#
#   bash tools/check-programs.sh                  # build-win32/update (i386), build-win/update (amd64)
#   bash tools/check-programs.sh FOLDER MACHINE   # MACHINE: i386 or amd64
#
# Exits non-zero when a program fails or a folder is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

pe_check="${NUVADRI_PE_CHECK:-build/tests/pe/check/pe_check}"
if [ ! -x "$pe_check" ]; then
  if [ -f build/build.ninja ] || [ -f build/Makefile ]; then
    cmake --build build --target pe_check >/dev/null
  else
    echo "check-programs: no $pe_check; build it with tools/test.sh" \
      "(or: cmake -S . -B build && cmake --build build --target pe_check)" >&2
    exit 2
  fi
fi

folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  for pair in "build-win32/update i386" "build-win/update amd64"; do
    read -r folder machine <<<"$pair"
    [ -d "$folder" ] && folders+=("$folder" "$machine")
  done
  if [ ${#folders[@]} -eq 0 ]; then
    echo "check-programs: neither build-win32/update nor build-win/update is there" >&2
    exit 2
  fi
fi
if [ $((${#folders[@]} % 2)) -ne 0 ]; then
  echo "usage: bash tools/check-programs.sh [FOLDER i386|amd64]..." >&2
  exit 2
fi

status=0
for ((i = 0; i < ${#folders[@]}; i += 2)); do
  folder="${folders[i]}"
  machine="${folders[i + 1]}"
  echo "Programs of $folder ($machine):"
  if [ ! -d "$folder" ]; then
    echo "  $folder is missing" >&2
    status=1
    continue
  fi
  "$pe_check" tools/windows7-imports.txt "$machine" \
    "$folder/Tovalek.exe=gui+version" "$folder/Morunda.dll=gui+version" \
    "$folder/tools/jet-dump.exe=console" | sed 's/^/  /' || status=1
done
exit $status
