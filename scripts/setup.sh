#!/bin/bash
# Installs the Debian packages spinview needs that are missing, then
# configures and builds it into build/. Sourced by run.sh and test.sh.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$SPINVIEW_ROOT/build

PACKAGES=(
    cmake make g++ pkg-config
    qt6-base-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri fonts-dejavu-core
    libgtest-dev libbenchmark-dev libtinyobjloader-dev libx11-dev
    xvfb xdotool x11-utils x11-apps imagemagick tesseract-ocr tesseract-ocr-rus
    g++-mingw-w64-x86-64-posix wine wine64
    clang-14 libclang-rt-14-dev valgrind
    # The converter, and the real models its tests read.
    libassimp-dev libmeshoptimizer-dev libcli11-dev assimp-testmodels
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

build() {
    cmake -S "$SPINVIEW_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
}

install_missing "${PACKAGES[@]}"
build
