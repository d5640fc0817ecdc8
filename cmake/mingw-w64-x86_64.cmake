# Cross-builds the Windows (x86-64) programs with Debian's MinGW-w64 (the
# POSIX-threads flavour, package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The programs are linked statically: nothing but Windows' own DLLs beside
# them. Programs the build itself runs, and the tests, run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NUVADRI_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUVADRI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUVADRI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NUVADRI_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NUVADRI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libstdc++, libgcc or winpthread DLL beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs what the build and ctest start.
find_program(NUVADRI_WINE NAMES wine wine64)
if(NUVADRI_WINE)
  # (through a script that hands Wine a file for the program's output)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${NUVADRI_WINE})
endif()
