#!/bin/bash
# Cross-builds the arm64 Linux program and its tests into build-arm64/ and
# runs them under qemu-user: the unit tests, the rendering tests on Mesa's
# arm64 software rasteriser and the program's start-up, each on its own
# Xvfb. Called by test.sh, once setup.sh has installed the packages.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$(nproc)"
ctest --preset arm64 -j "$(nproc)"
