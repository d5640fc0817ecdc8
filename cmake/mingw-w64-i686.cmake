# Cross-builds the shipped 32-bit (i686) Windows programs with Debian's
# MinGW-w64 (package g++-mingw-w64-i686-posix):
#
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#     -DNUVADRI_MAKE_REFERENCE=build/apps/make_reference
#
# 32-bit programs run on 32- and 64-bit Windows alike, and only a 32-bit
# program is shown the village application's files where Windows redirects
# them (file virtualization). These machines run no 32-bit Windows program
# (64-bit Wine only): the tests are built, not run; the reference source is
# written by a make_reference this machine can run (NUVADRI_MAKE_REFERENCE).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NUVADRI_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
