# Cross-builds the 64-bit (x86-64) Windows programs with Debian's MinGW-w64
# (the POSIX-threads flavour, package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The shipped programs are the 32-bit build (cmake/mingw-w64-i686.cmake); this
# one is the same source, whose tests run under Wine on these machines. The
# programs are linked statically: nothing but Windows' own DLLs beside them.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUVADRI_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Wine runs what the build and ctest start.
find_program(NUVADRI_WINE NAMES wine wine64)
if(NUVADRI_WINE)
  # (through a script that hands Wine a file for the program's output)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${NUVADRI_WINE})
endif()
