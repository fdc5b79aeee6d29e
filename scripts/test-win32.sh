#!/bin/bash
# Cross-builds the native Windows program and its tests with MinGW-w64 into
# build-win/ and runs them under Wine, each end-to-end test on its own Xvfb.
# Called by test.sh, once setup.sh has installed the packages.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WIN_BUILD_DIR=$SPINVIEW_ROOT/build-win  # the preset's
cd "$SPINVIEW_ROOT"

# The converter's libraries for MinGW-w64, built once into their cache.
SPINVIEW_MINGW_DEPS=$("$SPINVIEW_ROOT/scripts/mingw-deps.sh")
export SPINVIEW_MINGW_DEPS
# The Windows converter is compared with the native one of this tree,
# which test.sh has built before; built here when it has not.
native=$SPINVIEW_ROOT/build/app/spinview-convert
if [ ! -x "$native" ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target spinview-convert -j "$(nproc)"
fi
cmake --preset windows -DSPINVIEW_CONVERTER=ON -DSPINVIEW_NATIVE_CONVERTER="$native" >/dev/null
cmake --build --preset windows -j "$(nproc)"

# imported_dlls EXE: the DLLs a program loads, in lower case, one line.
imported_dlls() {
    x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print tolower($3)}' | sort | tr '\n' ' '
}
# Nothing but Windows' own DLLs next to the program.
dlls=$(imported_dlls "$WIN_BUILD_DIR/app/spinview.exe")
[ "$dlls" = "gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll " ] || {
    echo "spinview.exe needs other DLLs: $dlls" >&2
    exit 1
}
# Nor for the static assimp, meshoptimizer and zlib.
dlls=$(imported_dlls "$WIN_BUILD_DIR/tests/converter_libraries_tests.exe")
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || {
    echo "converter_libraries_tests.exe needs other DLLs: $dlls" >&2
    exit 1
}
dlls=$(imported_dlls "$WIN_BUILD_DIR/app/spinview-convert.exe")
[ "$dlls" = "gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll " ] || {
    echo "spinview-convert.exe needs other DLLs: $dlls" >&2
    exit 1
}

# Each test in a Wine prefix of its own, twice as many as processors: they
# spend most of their time waiting for Wine and the program.
ctest --preset windows -j "$((2 * $(nproc)))"
