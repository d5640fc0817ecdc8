# What both Windows cross-builds share (cmake/mingw-w64-i686.cmake and
# cmake/mingw-w64-x86_64.cmake set NUVADRI_MINGW_PREFIX, then include this).
set(CMAKE_SYSTEM_NAME Windows)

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
