# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread model, for
# std::thread and std::mutex). Libraries are looked for only in TALVORA_WINDOWS_PREFIX, where
# scripts/windows/construir-dependencias installs them, and in the compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TALVORA_WINDOWS_PREFIX)
  set(TALVORA_WINDOWS_PREFIX "$ENV{TALVORA_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH ${TALVORA_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
list(APPEND CMAKE_PREFIX_PATH ${TALVORA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config files of the prefix only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${TALVORA_WINDOWS_PREFIX}/lib/pkgconfig:${TALVORA_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Every library is static: the program is one .exe with the C and C++ runtimes inside.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(ZLIB_USE_STATIC_LIBS ON)
# Libraries that a package's exported targets name without a path (qpdf's jpeg) are found there too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -L${TALVORA_WINDOWS_PREFIX}/lib")
# The tests run under Wine, through a script that starts a program once more when Wine failed
# to start it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-programa)
