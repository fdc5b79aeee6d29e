#!/bin/bash
# Builds the unit and rendering tests and the converter with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# them; any report fails the run. Called by test.sh after the normal build.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$SPINVIEW_ROOT"

# Every test program and the converter (the preset's targets); the
# end-to-end and package tests run on the normal build.
cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers -j "$(nproc)"

# The rendering tests' own temporary folder, apart from other builds' runs.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
ctest --preset sanitizers -j "$(nproc)"
# Leaks unchecked on a display: see the preset.
ctest --preset sanitizers-gl
# The converter on broken and hostile files. It reads in a child process
# whose stderr goes nowhere, so the sanitizers write their reports to files
# and any such file fails the run. Some of these files crash assimp itself,
# which the child is there to contain: crashes are left to it, while bad
# accesses in our code are still caught where they happen. The address
# space cannot bound the child's memory under the address sanitizer: the
# file that needs that bound is left out.
SANITIZER_REPORTS=$TMPDIR/reports
export SANITIZER_REPORTS
mkdir "$SANITIZER_REPORTS"
ctest --preset sanitizers-convert
if [ -n "$(ls -A "$SANITIZER_REPORTS")" ]; then
    cat "$SANITIZER_REPORTS"/* >&2
    exit 1
fi
