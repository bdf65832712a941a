# Cross-compiles a static Linux program for 64-bit ARM (arm64) with Debian's
# g++-aarch64-linux-gnu; its tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VONTRALE_CROSS_TRIPLE aarch64-linux-gnu)
set(VONTRALE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
