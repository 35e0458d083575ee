# Cross-compiles the Windows build (64-bit) with Debian's mingw-w64 toolchain,
# package g++-mingw-w64-x86-64:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSAVAR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSAVAR_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TESSAVAR_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TESSAVAR_MINGW_PREFIX}-windres)

# Headers and libraries come from the cross toolchain alone, programs run
# during the build from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSAVAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
