# Shared part of the two mingw-w64 toolchain files; KOVA_TRIPLE is set by the
# including file. Debian's posix thread model gives the C++ standard library
# its threads and mutexes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KOVA_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVA_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVA_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KOVA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
