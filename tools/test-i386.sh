#!/usr/bin/env bash
# Builds the engine and the programs as 32-bit Linux programs (folder
# build-i386, cmake/linux-i386.cmake: g++ -m32, static) and runs their tests
# under qemu-i386-static, as the shipped 32-bit programs' data model: the
# engine's, desk's (no toolkit), the stores', the reference source's, the
# review's and the updater's tests. No windows toolkit, no benchmarks. The
# killed runs (label slow) run in the plain pass of tools/test.sh only: their
# subject (write order, files left whole) does not depend on the data model,
# and the updater's, fifty refreshes of the village killed and fifty run
# again, takes about 18 minutes of CPU under the emulator (the review's
# about one). By hand, with fewer kills:
#   NUVADRI_KILL_MOMENTS=4 ctest --test-dir build-i386 -L slow
#
# No 32-bit program runs natively here, where the machine could: the build
# (make_reference writes Sarokim.dll) and ctest run under
# tools/no-native-i386.c, which ends any program that makes a 32-bit
# system call, so that a test starting one of our programs without the
# emulator fails here as it would on a machine without 32-bit support.
# Installs nothing: tools/setup.sh puts g++-multilib and qemu-user-static on
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Optimised as shipped, without debug information: nothing here reads it, and
# it costs about a third of the compile time and most of the link time.
optimised=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

mkdir -p build-i386
guard=()
if cc -O2 -o build-i386/no-native-i386 tools/no-native-i386.c 2>/dev/null &&
  build-i386/no-native-i386 true 2>/dev/null; then
  guard=(build-i386/no-native-i386)
else
  echo "32-bit pass: native 32-bit programs not kept out (no seccomp filter here)"
fi

start=$(date +%s)
"${guard[@]}" cmake -S . -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
  "${optimised[@]}" -DNUVADRI_GUI=OFF -DNUVADRI_BENCH=OFF "${launcher[@]}" \
  >/dev/null
"${guard[@]}" cmake --build build-i386 -j"$jobs"
built=$(date +%s)

status=0
"${guard[@]}" ctest --test-dir build-i386 --output-on-failure -j"$jobs" -LE 'slow|wine' ||
  status=$?
tested=$(date +%s)

# The test cases each program ran, from ctest's log.
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^\[==========\] [0-9]+ tests? from .* ran/ { ran[name] = $2 }
     /^\[  PASSED  \] [0-9]+ test/ { passed[name] = $4 }
     /^\[  SKIPPED \] [0-9]+ test/ { skipped[name] = $4 }
     /^\[  FAILED  \] [0-9]+ test/ { failed[name] = $4 }
     END {
       for (n in ran) {
         printf "  %-16s %4d cases: %d passed, %d skipped, %d failed\n", n, ran[n], passed[n],
                skipped[n], failed[n] | "sort"
         total += ran[n]
         programs++
       }
       close("sort")
       printf "  %d test programs, %d cases\n", programs, total
     }' build-i386/Testing/Temporary/LastTest.log
echo "32-bit build: $((built - start)) s; its tests under qemu-i386-static: $((tested - built)) s"
exit "$status"
