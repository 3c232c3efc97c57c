# Shared by the toolchain files for Debian's cross compilers (packages
# g++-<triplet>): the program and its unit tests are built for the other
# machine and run under qemu-user with that machine's libraries
# (qemu-<arch> -L /usr/<triplet>), which ctest does through
# CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_CXX_COMPILER ${GREMSEL_CROSS_TRIPLET}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${GREMSEL_CROSS_QEMU} -L /usr/${GREMSEL_CROSS_TRIPLET})

set(CMAKE_FIND_ROOT_PATH /usr/${GREMSEL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
