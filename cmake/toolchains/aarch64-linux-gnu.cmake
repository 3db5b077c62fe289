# Cross build for AArch64 with Debian's cross compiler and the arm64 multiarch
# libraries (GMP, GoogleTest); header-only dependencies come from the host.
# Programs, tests included, run under qemu-user with the multiarch C library
# (no -L prefix: see scripts/cross-test).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# GCC notes that passing some pairs changed ABI in GCC 10: not ours to act on.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
