# Cross-compiling qv7042-dts for arm64 Linux with Debian's aarch64-linux-gnu
# toolchain. QV7042_ARM64_ROOT holds what scripts/arm64-sysroot unpacks there
# (libfdt for arm64, the header-only libraries); everything else comes from the
# cross compiler's own root, never from the host's /usr/include or /usr/lib.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QV7042_ARM64_ROOT "" CACHE PATH "libfdt-dev:arm64 unpacked (scripts/arm64-sysroot)")
# CMake's own compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV7042_ARM64_ROOT)
if(NOT QV7042_ARM64_ROOT)
  message(FATAL_ERROR "QV7042_ARM64_ROOT: the root scripts/arm64-sysroot made")
endif()
set(CMAKE_FIND_ROOT_PATH ${QV7042_ARM64_ROOT} /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${QV7042_ARM64_ROOT}/usr/include")
# The binary is what goes to a device: stripped as built.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-s")

# Build steps that run the built tool (its man page and completion come from
# its --help) run it under qemu's user-mode emulator, named by path, as binfmt
# may not be set up.
find_program(QV7042_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QV7042_QEMU_AARCH64})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
