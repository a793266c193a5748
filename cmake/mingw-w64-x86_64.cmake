# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the compilers
# with POSIX threads, which std::thread and GoogleTest need). Programs are
# linked statically, so corvatel.exe runs with no DLLs of its own beside it.
# cmake/windows-cross.cmake runs the tests under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVATEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVATEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVATEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVATEL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVATEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
