# Cross-compiling for 64-bit Windows with MinGW-w64 (the POSIX thread model,
# for std::thread), running the results under Wine. Used by the win-core
# preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DD_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DD_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DD_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DD_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs run under Wine (and on a classroom machine)
# without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests, and their discovery, run under Wine.
find_program(DD_WINE NAMES wine wine64)
if(DD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${DD_WINE})
endif()
