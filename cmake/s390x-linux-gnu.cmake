# Cross-compiles a static Linux program for IBM Z (s390x), a big-endian
# machine, with Debian's g++-s390x-linux-gnu; its tests run under
# qemu-s390x, so that the byte-order code meets a machine whose own order is
# not the bank's.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VONTRALE_CROSS_TRIPLE s390x-linux-gnu)
set(VONTRALE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
