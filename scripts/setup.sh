#!/bin/bash
# Installs the Debian packages spinview needs that are missing, then
# configures and builds it into build/. Sourced with the set to install:
#   run    building and running the programs (run.sh)
#   test   that, and what the tests, benchmarks, packages and the Windows
#          build need (test.sh)
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$SPINVIEW_ROOT/build
SETUP_SET=${1:?usage: . setup.sh run|test}

RUN_PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri fonts-dejavu-core
    libassimp-dev libmeshoptimizer-dev libcli11-dev
    # The screenshot taken without a display.
    xvfb xdotool x11-utils x11-apps imagemagick
)
TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev libtinyobjloader-dev libx11-dev
    tesseract-ocr tesseract-ocr-rus assimp-testmodels
    g++-mingw-w64-x86-64-posix wine wine64
    clang-14 libclang-rt-14-dev valgrind
    # Building the packages and checking what they install.
    dpkg-dev file unzip desktop-file-utils appstream lintian man-db
)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The tests and benchmarks are configured only where their packages are.
build() {
    cmake -S "$SPINVIEW_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="$1" >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
}

case "$SETUP_SET" in
    run)
        install_missing "${RUN_PACKAGES[@]}"
        build OFF
        ;;
    test)
        install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        build ON
        ;;
    *) echo "setup.sh: unknown set '$SETUP_SET' (run or test)" >&2; exit 2 ;;
esac
