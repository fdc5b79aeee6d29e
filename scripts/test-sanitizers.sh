#!/bin/bash
# Builds the unit and rendering tests and the converter with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# them; any report fails the run. Called by test.sh after the normal build.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASAN_BUILD=${ASAN_BUILD:-$SPINVIEW_ROOT/build-asan}

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1, as the sanitizers are meant to run, and line tables only, all the
# reports' stacks need: half the build time of -O2 -g, which is most of
# this script's time. Ninja builds the targets below side by side, where
# make builds one after another.
cmake -G Ninja -S "$SPINVIEW_ROOT" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$ASAN_BUILD" -j "$(nproc)" --target unit_tests render_tests qt_window_tests written_bitmaps_tests qt_bmp_writer converter_tests own_readers_tests spinview-convert

# The rendering tests' own temporary folder, apart from other builds' runs.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
options=abort_on_error=1:detect_stack_use_after_return=1
# The end-to-end and package tests run on the normal build; here only the
# tests built above.
ASAN_OPTIONS=$options:detect_leaks=1 \
    ctest --test-dir "$ASAN_BUILD" --output-on-failure --timeout 300 -j "$(nproc)" -E '^(e2e_|package_|render_tests$|qt_window_tests$)'
# The GL driver and D-Bus leak at exit, and the driver is unloaded before
# the leak check, so its reports name no library to suppress: leaks are
# checked by the unit tests, memory errors here too.
ASAN_OPTIONS=$options:detect_leaks=0 \
    ctest --test-dir "$ASAN_BUILD" --output-on-failure --timeout 300 -R '^(render_tests|qt_window_tests)$'
# The converter on broken and hostile files. It reads in a child process
# whose stderr goes nowhere, so the sanitizers write their reports to files
# and any such file fails the run. Some of these files crash assimp itself,
# which the child is there to contain: crashes are left to it, while bad
# accesses in our code are still caught where they happen. The address
# space cannot bound the child's memory under the address sanitizer: the
# file that needs that bound is left out.
reports=$TMPDIR/reports
mkdir "$reports"
ASAN_OPTIONS=$options:detect_leaks=1:handle_segv=0:log_path=$reports/asan \
    UBSAN_OPTIONS=$UBSAN_OPTIONS:log_path=$reports/ubsan \
    CONVERT_HOSTILE_SKIP=OutOfMemory.off \
    ctest --test-dir "$ASAN_BUILD" --output-on-failure --timeout 300 -R '^e2e_convert_hostile$'
if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/* >&2
    exit 1
fi
