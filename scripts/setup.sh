#!/bin/bash
# Installs the Debian packages spinview needs that are missing, then
# configures and builds it into build/. Sourced with the set to install:
#   run    building and running the programs (run.sh)
#   test   that, and what the tests, benchmarks, packages and the Windows
#          and arm64 builds need (test.sh)
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$SPINVIEW_ROOT/build
SETUP_SET=${1:?usage: . setup.sh run|test}

RUN_PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-wayland libxcb1-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri fonts-dejavu-core
    libassimp-dev libmeshoptimizer-dev libcli11-dev libstb-dev
    # assimp's CMake package links zlib by its path, but its -dev package
    # does not bring it.
    zlib1g-dev
    # The screenshot taken without a display.
    xvfb xdotool x11-utils x11-apps imagemagick
)
TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev libtinyobjloader-dev libx11-dev
    # The sanitizer and fuzzing builds, which build several targets at once.
    ninja-build
    tesseract-ocr tesseract-ocr-rus assimp-testmodels
    # A headless Wayland compositor, and window managers that offer a close
    # whatever a window asks (Openbox) and that honour its hints (IceWM).
    weston openbox icewm
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
    clang-14 libclang-rt-14-dev valgrind
    # Building the packages and checking what they install.
    dpkg-dev file unzip desktop-file-utils appstream lintian man-db
    # Opening models as a file manager does: xdg-open, and the MIME lookup
    # by name that it uses outside a desktop environment.
    xdg-utils shared-mime-info libfile-mimeinfo-perl
    # The minimal system the run command is tried on.
    debootstrap
)
# The arm64 build (scripts/test-arm64.sh): the cross compiler, qemu-user,
# and arm64 libraries beside the native ones, Mesa's software rasteriser
# among them.
ARM64_TEST_PACKAGES=(
    crossbuild-essential-arm64 qemu-user-static
    qt6-base-dev:arm64 qt6-qpa-plugins:arm64 libxcb1-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64 libgl1-mesa-dri:arm64
    libgtest-dev:arm64 libbenchmark-dev:arm64
)

# Runs a command as root, through sudo for another user.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing [APT_OPTION...] PACKAGE...
install_missing() {
    local options=() missing=() package
    while [[ "${1:-}" == -* ]]; do options+=("$1"); shift; done
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}

# The tests and benchmarks are configured only where their packages are.
build() {
    (cd "$SPINVIEW_ROOT" && cmake --preset default -DBUILD_TESTING="$1" >/dev/null)
    (cd "$SPINVIEW_ROOT" && cmake --build --preset default -j "$(nproc)")
}

case "$SETUP_SET" in
    run)
        install_missing "${RUN_PACKAGES[@]}"
        build OFF
        ;;
    test)
        install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        # Apt installs another architecture's packages once dpkg knows it;
        # their recommendations (GTK, Vulkan drivers) serve no test.
        dpkg --print-foreign-architectures | grep -qx arm64 || as_root dpkg --add-architecture arm64
        install_missing --no-install-recommends "${ARM64_TEST_PACKAGES[@]}"
        build ON
        ;;
    *) echo "setup.sh: unknown set '$SETUP_SET' (run or test)" >&2; exit 2 ;;
esac
