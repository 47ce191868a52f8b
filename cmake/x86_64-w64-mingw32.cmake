# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers, posix threads
# (g++-mingw-w64-x86-64-posix), into programs that need only the system's own DLLs. libusb and
# GoogleTest are not packaged for Windows: .ci/windows builds them from source into a prefix
# given as CMAKE_PREFIX_PATH (pkg-config and find_package look there, never at the host's):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#         -DCMAKE_PREFIX_PATH=/path/to/prefix -DKX470_CORE_ONLY=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries built from source count as the target system's, beside mingw's own.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the Windows prefix alone.
set(ENV{PKG_CONFIG_LIBDIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH ON)

# The programs run under wine on this machine: tests, and gtest_discover_tests at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
