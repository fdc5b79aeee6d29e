#!/bin/bash
# Cross-builds the arm64 Linux program and its tests into build-arm64/ and
# runs them under qemu-user: the unit tests, the rendering tests on Mesa's
# arm64 software rasteriser and the program's start-up, each on its own
# Xvfb. Called by test.sh, once setup.sh has installed the packages.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ARM64_BUILD_DIR=${ARM64_BUILD_DIR:-$SPINVIEW_ROOT/build-arm64}

"$SPINVIEW_ROOT/scripts/cross-build.sh" aarch64-linux-gnu "$ARM64_BUILD_DIR"

ctest --test-dir "$ARM64_BUILD_DIR" --output-on-failure -j "$(nproc)"
