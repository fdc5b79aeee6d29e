#!/bin/bash
# Builds the Windows ZIP of a MinGW build, checks what it holds, unzips it
# and runs the program in its own folder under Wine, as a double-click in
# Explorer does: the sample beside it shows.
# Called under xvfb-run.sh with WINEPREFIX set as:
#   test_zip.sh BUILD_DIR VERSION [CONVERTER_BUILT (1 or 0)]
set -euo pipefail
build=$(realpath "$1")
version=$2
converter=
[ "${3:-0}" = 1 ] && converter=1
here=$(dirname "$0")
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Packaging runs the sample generator under Wine.
"$here/../wine-prefix.sh"
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$unpacked/out" >"$unpacked/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$unpacked/cpack.log")"
top=spinview-$version-win64
zip=$unpacked/out/$top.zip
[ -f "$zip" ] || fail "no $top.zip, only: $(ls "$unpacked/out")"

diff <(printf "$top/%s\n" LICENSE.txt README.txt man ${converter:+spinview-convert.exe} spinview.exe textyr1.bmp textyr2.bmp) \
    <(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort) >"$unpacked/layout.diff" ||
    fail "the ZIP's files differ (< missing, > extra): $(cat "$unpacked/layout.diff")"
unzip -q "$zip" -d "$unpacked"
dir=$unpacked/$top
# Windows' own editor shows a README with Windows line ends.
[ "$(grep -c $'\r$' "$dir/README.txt")" -eq "$(wc -l <"$dir/README.txt")" ] || fail "README.txt has lines without CRLF"
grep -q 'double-click spinview.exe' "$dir/README.txt" || fail "README.txt does not say to double-click spinview.exe"
head -n 8 "$dir/README.txt" | tr -d '\r' | tr '\n' ' ' | grep -q 'drop it onto spinview-convert.exe, or .*"Open with".*spinview-convert --open MODEL' ||
    fail "README.txt does not begin with how to view a model of your own"

set -- "$dir/spinview.exe" "$dir"
. "$here/../e2e/lib.sh"
. "$here/lib.sh"
trap 'cleanup; rm -rf "$unpacked"' EXIT
start_viewer "$dir" ./spinview.exe
main=$(main_window)
expect_sample_shown "$main" "$dir"
expect_exit_on_escape "$main"

# The converter beside it shows what it wrote with --view: the viewer of
# its own folder, started in the output folder and waited for.
if [ -n "$converter" ]; then
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$WORK/tetra.obj"
    (cd "$WORK" && exec wine "$dir/spinview-convert.exe" --view tetra.obj shown) >"$WORK/viewer.log" 2>&1 &
    VIEWER_PID=$!
    tetra_window() {
        tetra=$(xdotool search --onlyvisible --name 'Triangles: 4  ' 2>/dev/null | head -n 1)
        [ -n "$tetra" ]
    }
    eventually 60 tetra_window || fail "--view showed no viewer with the 4 triangles: $(cat "$WORK/viewer.log")"
    [ -s "$WORK/shown/man" ] || fail "--view showed a model it did not write"
    expect_exit_on_escape "$tetra"
fi
echo "PASS"
