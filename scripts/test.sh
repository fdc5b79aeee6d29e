#!/bin/bash
# Installs what is missing, builds spinview and runs every test.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
