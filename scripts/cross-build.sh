#!/bin/bash
# Configures and builds a cross build:
#   cross-build.sh TOOLCHAIN BUILD_DIR [CMAKE_OPTION...]
# with TOOLCHAIN one of the toolchain files of cmake/ (mingw-w64,
# aarch64-linux-gnu). Used by test-win32.sh and test-arm64.sh.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=${1:?usage: cross-build.sh TOOLCHAIN BUILD_DIR}
build_dir=${2:?usage: cross-build.sh TOOLCHAIN BUILD_DIR}
shift 2

cmake -S "$SPINVIEW_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$SPINVIEW_ROOT/cmake/$toolchain.cmake" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
