# Cross-builds the arm64 Linux program on an x86-64 Debian 12 machine with
# its arm64 cross compiler, against the arm64 libraries installed beside the
# native ones (multiarch), and runs what it builds under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The packages, as the test set of scripts/setup.sh installs them:
#   dpkg --add-architecture arm64 && apt-get update
#   apt-get install --no-install-recommends crossbuild-essential-arm64 qemu-user-static \
#     qt6-base-dev:arm64 qt6-qpa-plugins:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64 \
#     libgl1-mesa-dri:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64
# The :arm64 libraries co-install with the amd64 ones at the same version
# only: where the mirror has a newer one, apt upgrades the amd64 half too.
# Without recommendations, apt leaves out GTK and the Vulkan drivers, which
# no test needs. libgl1-mesa-dri:arm64 brings llvmpipe for the rendering
# tests; libc6:arm64, which Qt pulls in, the loader /lib/ld-linux-aarch64.so.1.
#
# Qt needs no QT_HOST_PATH here: Debian's arm64 Qt is a native build, and
# its CMake packages name its tools (moc, uic, rcc) in /usr/lib/qt6/libexec,
# where qt6-base-dev-tools, which qt6-base-dev:arm64 depends on, installs
# the amd64 ones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARM64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARM64_TRIPLET}-g++)

# The multiarch root is the machine's own: with this library architecture
# CMake finds the arm64 libraries, CMake packages and headers in the
# aarch64-linux-gnu folders of /usr/lib and /usr/include, never the amd64
# ones, besides the headers that all architectures share.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARM64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets ctest, test discovery and installing run the arm64 programs here,
# with the multiarch loader and libraries under / (not the cross
# compiler's own copies in /usr/aarch64-linux-gnu, which lack Qt and Mesa).
find_program(SPINVIEW_QEMU qemu-aarch64-static)
if(SPINVIEW_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPINVIEW_QEMU} -L /)
endif()

# Packages made from this build are for arm64, not for the machine making them.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
