# Builds the engine and the programs as 32-bit Linux programs (g++ -m32,
# Debian's g++-multilib), linked statically, and runs them under
# qemu-i386-static (Debian's qemu-user-static): the shipped programs are
# 32-bit, and this build puts the engine's and the programs' tests on the
# same data model (32-bit size_t, long and pointers) on machines that may not
# run 32-bit programs themselves. No windows toolkit, no benchmarks:
#
#   cmake -S . -B build-i386 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
#     -DNUVADRI_GUI=OFF -DNUVADRI_BENCH=OFF
#
# tools/test-i386.sh builds it and runs its tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# (i686 with x87 floating point, as the shipped programs' MinGW-w64 default:
# doubles computed with 80-bit intermediates show here too.)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
# Static: the programs need no 32-bit C or C++ library on the machine, under
# the emulator or not.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")

# The emulator runs what the build and ctest start (make_reference, the test
# programs); tests that start programs of their own run them through it too
# (tests/common/own_programs.h).
find_program(NUVADRI_QEMU_I386 NAMES qemu-i386-static qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NUVADRI_QEMU_I386})
