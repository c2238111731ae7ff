# Cross-compiles the Windows program on Debian with MinGW-w64 (posix threads,
# for std::thread and std::mutex). Programs built for the build machine
# itself (the embed tool) come from a native sub-build, not from here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program: no MinGW runtime DLL to ship or to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs run here under Wine (64-bit only).
find_program(VELMORANE_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORANE_WINE})
