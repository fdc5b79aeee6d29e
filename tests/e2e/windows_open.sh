#!/bin/bash
# spinview-convert.exe on a model of the user's: --open shows it in the
# viewer beside it with its triangles counted, an unchanged one opens again
# without converting, and started as Explorer starts it, with a console of
# its own and the model as its one argument (a drop, "Open with"), it opens
# a good model and shows a bad one's error in a box titled after the
# program, and no viewer; with no model it says in a box how to open one.
# Called under xvfb-run.sh with WINEPREFIX set as:
#   windows_open.sh SPINVIEW.EXE SAMPLE_DIR SPINVIEW-CONVERT.EXE
set -euo pipefail
CONVERTER=$(realpath "$3")
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../packaging/lib.sh"

cached_mesh() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/spinview/*' -name man 2>/dev/null; }

# open_model HOW FILE: the converter in the background, as a console
# program started in a terminal (console) or by Explorer (desktop).
open_model() {
    local file
    file=$(winepath -w "$2")
    if [ "$1" = console ]; then
        wine "$CONVERTER" --open "$file" >"$WORK/open.log" 2>&1 &
    else
        # start gives a console program a console of its own, as Explorer does.
        wine start /wait /unix "$CONVERTER" "$file" >"$WORK/open.log" 2>&1 &
    fi
    OPEN_PID=$!
}

printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$WORK/тетраэдр.obj"
open_model console "$WORK/тетраэдр.obj"
view_and_close
[ "$(face_count "$(cached_mesh)")" = 4 ] || fail "the cached mesh has $(face_count "$(cached_mesh)") triangles"
grep -q 'spinview.[0-9a-f]*.man: 4 vertices, 4 triangles' "$WORK/open.log" || fail "no summary: $(cat "$WORK/open.log")"
converted=$(stat -c %i "$(cached_mesh)")

# Dropped onto the program: the same model, unchanged, is not converted again.
open_model desktop "$WORK/тетраэдр.obj"
view_and_close
[ "$(stat -c %i "$(cached_mesh)")" = "$converted" ] || fail "the unchanged model was converted again"

printf 'solid broken\nfacet normal\n' >"$WORK/bad.stl"
open_model desktop "$WORK/bad.stl"
expect_error_box

# Double-clicked with no model: a box says how to open one.
wine start /wait /unix "$CONVERTER" >"$WORK/open.log" 2>&1 &
OPEN_PID=$!
expect_error_box
echo "PASS"
