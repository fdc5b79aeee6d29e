#!/bin/bash
# Input the Windows converter cannot use: the status, the one line and
# nothing written, as the native converter gives them for the same input.
. "$(dirname "$0")/lib_win32_convert.sh"

# refused ARG...: both refuse the conversion into a folder that stays
# unmade, with the same status and line.
refused() {
    rm -rf "$WORK/refused"
    local status expected
    status=$(windows "$@" refused)
    expected=$(native "$@" refused)
    [ "$status" -eq "$expected" ] && [ "$status" -ne 0 ] || fail "$*: exit status $status, not $expected"
    [ "$(cat "$WORK/err")" = "$(cat "$WORK/err.native")" ] ||
        fail "$*: said '$(cat "$WORK/err")', not '$(cat "$WORK/err.native")'"
    [ ! -s "$WORK/out" ] || fail "$*: printed '$(cat "$WORK/out")'"
    [ ! -e "$WORK/refused" ] || fail "$*: the output folder was made"
}

mkdir "$WORK/folder.obj"
: >"$WORK/empty.obj"
head -c 300 "$MODELS/STL/Spider_binary.stl" >"$WORK/cut.stl"
printf 'mtllib folder.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$WORK/names_folder.obj"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0broken' >"$WORK/broken.png"
refused missing.obj
refused folder.obj
refused empty.obj
refused cut.stl
refused names_folder.obj
refused "$MODELS/invalid/readme.txt"
refused "$MODELS/invalid/malformed.obj"
refused "$MODELS/PLY/pond.0.ply"
refused --texture1 "$MODELS/OBJ/box.obj" "$MODELS/OBJ/box.obj"
refused --texture1 broken.png "$MODELS/OBJ/box.obj"
# Usage errors, and a path that only Windows' own programs would take for
# an option.
refused --max-vertices 2 "$MODELS/OBJ/box.obj"
refused --up x --front -x "$MODELS/OBJ/box.obj"
refused /max-vertices:7

# Windows' devices are no regular files, whatever the folder.
[ "$(windows NUL refused)" -eq 1 ] && [ "$(cat "$WORK/err")" = "spinview-convert: NUL: is not a regular file" ] &&
    [ ! -e "$WORK/refused" ] || fail "NUL: '$(cat "$WORK/err")'"

# A cut-short file assimp loops on for ever: the reader is stopped by its
# processor time where the system holds it (Windows does, Wine does not),
# else at the deadline, and ends with its job.
size=$(stat -c %s "$MODELS/PLY/cube_binary.ply")
head -c $((size / 4)) "$MODELS/PLY/cube_binary.ply" >"$WORK/loops.ply"
[ "$(windows loops.ply refused)" -eq 1 ] && [ ! -e "$WORK/refused" ] || fail "loops.ply: '$(cat "$WORK/err")'"
grep -Eqx "spinview-convert: loops.ply: reading it (takes longer than the 10 seconds of processor time|took longer than the 11 seconds) allowed for a file this size" \
    "$WORK/err" || fail "loops.ply: said '$(cat "$WORK/err")'"
