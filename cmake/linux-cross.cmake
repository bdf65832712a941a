# What the Linux cross builds share: Debian's cross compiler for
# VONTRALE_CROSS_TRIPLE, a static program that runs on any distribution, and
# QEMU's user mode (Debian's qemu-user) to run it and its tests here.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VONTRALE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VONTRALE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VONTRALE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No shared library of the build machine's distribution is needed at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${VONTRALE_QEMU})
