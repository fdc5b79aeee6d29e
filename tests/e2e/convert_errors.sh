#!/bin/bash
# Input the converter cannot use: status 1 and one line naming the file and
# why; a usage error: status 2. Either way nothing is written.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_convert.sh"

# run_converter ARG...: the status, with stdout and stderr in $WORK.
run_converter() {
    local status=0
    "$CONVERTER" "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
    echo "$status"
}

# expect_refused INPUT REASON: status 1, the one line, no output folder.
expect_refused() {
    local out="$WORK/refused" status
    rm -rf "$out"
    status=$(run_converter "$1" "$out")
    [ "$status" -eq 1 ] || fail "$1: exit status $status, not 1"
    [ "$(cat "$WORK/err")" = "spinview-convert: $1: $2" ] || fail "$1: said '$(cat "$WORK/err")', not '$2'"
    [ ! -s "$WORK/out" ] || fail "$1: printed '$(cat "$WORK/out")'"
    [ ! -e "$out" ] || fail "$1: the output folder was made"
}

# reader_of PID: the reader process the converter PID has started.
reader_of() {
    for _ in $(seq 100); do
        pgrep -P "$1" && return
        sleep 0.1
    done
    fail "the converter started no reader"
}

mkdir "$WORK/folder.obj"
: >"$WORK/empty.obj"
head -c 300 "$MODELS/STL/Spider_binary.stl" >"$WORK/cut.stl"
expect_refused "$WORK/missing.obj" "No such file or directory"
expect_refused "$WORK/folder.obj" "is a folder, not a model file"
expect_refused "$WORK/empty.obj" "is empty"
expect_refused /dev/null "is not a regular file"
expect_refused "$MODELS/invalid/readme.txt" \
    "No suitable reader found for the file format of file \"$MODELS/invalid/readme.txt\"."
expect_refused "$WORK/cut.stl" "Failed to determine STL storage representation for $WORK/cut.stl."
expect_refused "$MODELS/invalid/malformed.obj" "OBJ: Invalid face index."
# A point cloud, and a file claiming far more than it holds.
expect_refused "$MODELS/PLY/pond.0.ply" "the model holds no triangles"
grep -q "^spinview-convert: $MODELS/invalid/OutOfMemory.off: reading it needs more than the [0-9]* MiB of memory" \
    <(run_converter "$MODELS/invalid/OutOfMemory.off" "$WORK/refused" >/dev/null; cat "$WORK/err") ||
    fail "a file claiming gigabytes: '$(cat "$WORK/err")'"

# Images that are none, or broken, before any reading of the model: the
# image libraries' own complaints stay off the terminal.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0broken' >"$WORK/broken.png"
for image in "$MODELS/OBJ/box.obj: Unsupported image format" "$WORK/broken.png: Unable to read image data"; do
    status=$(run_converter --texture1 "${image%%:*}" "$MODELS/OBJ/box.obj" "$WORK/refused")
    [ "$status" -eq 1 ] && [ "$(cat "$WORK/err")" = "spinview-convert: $image" ] && [ ! -e "$WORK/refused" ] ||
        fail "image ${image%%:*}: status $status, '$(cat "$WORK/err")'"
done

# A failed conversion into a folder that has a mesh leaves it as it was.
mkdir "$WORK/kept"
echo old >"$WORK/kept/man"
[ "$(run_converter "$WORK/cut.stl" "$WORK/kept")" -eq 1 ] || fail "the cut file converted"
[ "$(cat "$WORK/kept/man")" = old ] && [ "$(ls -A "$WORK/kept")" = man ] || fail "the failed run changed the folder"

# An interrupted run leaves nothing behind, not even its reader: assimp
# loops for ever on this cut-short file.
size=$(stat -c %s "$MODELS/PLY/cube_binary.ply")
head -c $((size / 4)) "$MODELS/PLY/cube_binary.ply" >"$WORK/loops.ply"
"$CONVERTER" "$WORK/loops.ply" "$WORK/interrupted" 2>/dev/null &
converter=$!
reader=$(reader_of "$converter")
kill -TERM "$converter"
status=0
wait "$converter" || status=$?
[ "$status" -eq 143 ] || fail "the interrupted converter ended with status $status"
for _ in $(seq 100); do
    kill -0 "$reader" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$reader" 2>/dev/null || fail "the reader outlived the interrupted converter"
[ ! -e "$WORK/interrupted" ] || fail "the interrupted run wrote something"

# Files the reader must not open: not regular files, named by the model,
# as an image or as the model. Each run ends at once with one line naming
# the model and the file refused, and leaves the output folder as it was.
# Rows: the file the line names|its reason|the arguments before OUTPUT_DIR.
mkfifo "$WORK/fifo.mtl" "$WORK/fifo.bin" "$WORK/fifo.png" "$WORK/fifo.obj"
mkdir "$WORK/folder.mtl"
ln -s /dev/zero "$WORK/device.mtl"
ln -s "$WORK/nothing.mtl" "$WORK/dangling.mtl"
ln -s "$WORK/loop2.mtl" "$WORK/loop1.mtl"
ln -s "$WORK/loop1.mtl" "$WORK/loop2.mtl"
for materials in fifo folder device dangling loop1; do
    printf 'mtllib %s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' "$materials" >"$WORK/$materials-materials.obj"
done
sed 's|"uri" *: *"[^"]*\.bin"|"uri": "fifo.bin"|' "$MODELS/glTF2/BoxTextured-glTF/BoxTextured.gltf" \
    >"$WORK/fifo-buffer.gltf"
mkdir "$WORK/kept-refused"
echo old >"$WORK/kept-refused/man"
while IFS='|' read -r named reason arguments; do
    status=0
    # shellcheck disable=SC2086
    timeout 30 "$CONVERTER" $arguments "$WORK/kept-refused" >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" -eq 1 ] && [ "$(cat "$WORK/err")" = "spinview-convert: $named: $reason" ] ||
        fail "$arguments: status $status, said '$(cat "$WORK/err")'"
    [ "$(cat "$WORK/kept-refused/man")" = old ] && [ "$(ls -A "$WORK/kept-refused")" = man ] ||
        fail "$arguments: the output folder changed"
done <<ROWS
$WORK/fifo-materials.obj|its file $WORK/fifo.mtl is not a regular file|$WORK/fifo-materials.obj
$WORK/folder-materials.obj|its file $WORK/folder.mtl is a folder|$WORK/folder-materials.obj
$WORK/dangling-materials.obj|its file $WORK/dangling.mtl is a link to nothing|$WORK/dangling-materials.obj
$WORK/loop1-materials.obj|its file $WORK/loop1.mtl is a link in a loop|$WORK/loop1-materials.obj
$WORK/device-materials.obj|its file $WORK/device.mtl is not a regular file|$WORK/device-materials.obj
$WORK/fifo-buffer.gltf|its file $WORK/fifo.bin is not a regular file|$WORK/fifo-buffer.gltf
$WORK/fifo.png|is not a regular file|--texture1 $WORK/fifo.png $MODELS/OBJ/box.obj
$WORK/fifo.obj|is not a regular file|$WORK/fifo.obj
ROWS

# Under an inherited address-space limit the reader cannot have its
# budget: the line says what it had.
(
    ulimit -v 409600
    run_converter "$MODELS/invalid/OutOfMemory.off" "$WORK/refused" >/dev/null
)
limited="reading it needs more than the 400 MiB of memory the inherited address-space limit allows"
[ "$(cat "$WORK/err")" = "spinview-convert: $MODELS/invalid/OutOfMemory.off: $limited" ] ||
    fail "under ulimit -v: '$(cat "$WORK/err")'"

# A model with a large buffer beside it, here 16 MiB of it real and the
# rest a hole, and an image whose name is not UTF-8: names are the
# system's bytes.
sed 's|"uri" *: *"[^"]*\.bin"|"uri": "large.bin"|' "$MODELS/glTF2/BoxTextured-glTF/BoxTextured.gltf" \
    >"$WORK/large-buffer.gltf"
bin=$(dirname "$MODELS/glTF2/BoxTextured-glTF/BoxTextured.gltf")/$(sed -n 's|^.*"uri" *: *"\([^"]*\.bin\)".*$|\1|p' \
    "$MODELS/glTF2/BoxTextured-glTF/BoxTextured.gltf")
{ cat "$bin"; head -c $((16 << 20)) /dev/urandom; } >"$WORK/large.bin"
truncate -s 1G "$WORK/large.bin"
image=$WORK/$'picture\xff.png'
cp "$MODELS/glTF/BoxTextured-glTF/CesiumLogoFlat.png" "$image"
[ "$(run_converter --texture1 "$image" "$WORK/large-buffer.gltf" "$WORK/large")" -eq 0 ] ||
    fail "a model with a large buffer and an image named in other bytes: '$(cat "$WORK/err")'"
[ -s "$WORK/large/textyr1.bmp" ] || fail "no bitmap from the image"

# A reader that stops answering, stopped here, is killed at the deadline:
# assimp loops on this cut-short file, which is small, so the deadline is
# the base one.
"$CONVERTER" "$WORK/loops.ply" "$WORK/stopped" 2>"$WORK/err" &
converter=$!
reader=$(reader_of "$converter")
kill -STOP "$reader"
status=0
wait "$converter" || status=$?
late="reading it took longer than the 11 seconds allowed for a file this size"
[ "$status" -eq 1 ] && [ "$(cat "$WORK/err")" = "spinview-convert: $WORK/loops.ply: $late" ] ||
    fail "the stopped reader: status $status, '$(cat "$WORK/err")'"
! kill -0 "$reader" 2>/dev/null || fail "the stopped reader was left"
[ ! -e "$WORK/stopped" ] || fail "the run with the stopped reader wrote something"

# Faults a reader mends or the weld hides: a face naming a vertex the file
# lacks, which assimp points at another one, and NaN corners, equal bits
# that would weld into a degenerate triangle, from the file or a node's
# transform.
printf 'OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n' >"$WORK/mended.off"
printf 'v nan nan nan\nv nan nan nan\nv nan nan nan\nf 1 2 3\n' >"$WORK/nan.obj"
sed 's|<node id="Box" name="Box">|&<matrix>nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>|' \
    "$MODELS/Collada/cube_triangulate.dae" >"$WORK/nan-transform.dae"
expect_refused "$WORK/mended.off" "OFF: Vertex index is out of range"
expect_refused "$WORK/nan.obj" "the model has coordinates that are not finite numbers"
expect_refused "$WORK/nan-transform.dae" "the model has coordinates that are not finite numbers"

# Names with a line feed or bytes that are not UTF-8 stay on the one line,
# escaped; other characters show as they are.
for name in $'line\nfeed.off:line\\nfeed.off' $'not\xffutf8.off:not\\xffutf8.off' 'модель €.off:модель €.off'; do
    : >"$WORK/${name%%:*}"
    status=$(run_converter "$WORK/${name%%:*}" "$WORK/refused")
    [ "$status" -eq 1 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
        [ "$(cat "$WORK/err")" = "spinview-convert: $WORK/${name#*:}: is empty" ] ||
        fail "the name ${name#*:}: status $status, '$(cat "$WORK/err")'"
done

# A folder the run cannot finish leaves it exactly as it was, bitmaps that
# would have been new or replaced too: in place of man a folder, or a man
# of another user's in a folder only owners may rename in.
# What DIR holds: names, sizes, times and owners.
folder_listing() { (cd "$1" && find . -mindepth 1 -exec stat -c '%n %s %Y %U' {} + | sort); }
# expect_folder_kept DIR STATUS REASON: the run ended with STATUS, said
# REASON about DIR/man last (after how it took the model), and DIR is as
# $WORK/before lists it.
expect_folder_kept() {
    [ "$2" -eq 1 ] && [ "$(tail -n 1 "$WORK/err")" = "spinview-convert: $1/man: $3" ] ||
        fail "$1: status $2, '$(cat "$WORK/err")'"
    folder_listing "$1" | diff "$WORK/before" - >&2 || fail "$1 changed"
    [ "$(cat "$1/textyr1.bmp")" = old ] || fail "$1: textyr1.bmp was not put back"
}
dir="$WORK/man-folder"
mkdir -p "$dir/man"
echo mine >"$dir/man/inside"
echo old >"$dir/textyr1.bmp"
folder_listing "$dir" >"$WORK/before"
status=$(run_converter --texture1 "$MODELS/3DS/test.png" "$MODELS/OBJ/box.obj" "$dir")
expect_folder_kept "$dir" "$status" "cannot replace: Is a directory"
if [ "$(id -u)" -eq 0 ]; then
    dir="$WORK/sticky"
    mkdir -m 1777 "$dir"
    chmod o+x "$WORK"
    echo old >"$dir/man"
    echo old >"$dir/textyr1.bmp"
    chown nobody "$dir/textyr1.bmp"
    folder_listing "$dir" >"$WORK/before"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$CONVERTER" --texture1 "$MODELS/3DS/test.png" \
        "$MODELS/OBJ/box.obj" "$dir" >"$WORK/out" 2>"$WORK/err" || status=$?
    expect_folder_kept "$dir" "$status" "cannot replace: Operation not permitted"
fi

# --open refuses the same, and keeps nothing in the cache; no display, so
# no box waits for an answer.
export XDG_CACHE_HOME=$WORK/cache
for input in "$WORK/missing.obj" "$WORK/empty.obj" "$WORK/cut.stl"; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$CONVERTER" --open "$input" </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" -eq 1 ] || fail "--open $input: exit status $status, not 1"
    grep -q "^spinview-convert: $input: " "$WORK/err" || fail "--open $input: said '$(cat "$WORK/err")'"
    [ -z "$(find "$XDG_CACHE_HOME" -mindepth 2 -type d 2>/dev/null)" ] || fail "--open $input: left a folder in the cache"
done

# Usage errors; --open goes with no conversion option, since the cache
# keeps one conversion per file.
export XDG_CACHE_HOME=$WORK/usage-cache
box="$MODELS/OBJ/box.obj $WORK/usage"
for usage in "" "--up w $box" "--max-vertices 65537 $box" "--no-fit --radius 2 $box" "--radius inf $box" \
    "--frobnicate $box" "$box extra" "--open" "--open $box" "--view --open $MODELS/OBJ/box.obj" \
    "--open $MODELS/OBJ/box.obj --up z"; do
    # shellcheck disable=SC2086
    status=$(run_converter $usage)
    [ "$status" -eq 2 ] || fail "'$usage': exit status $status, not 2"
    [ -s "$WORK/err" ] || fail "'$usage': no message"
    [ ! -e "$WORK/usage" ] || fail "'$usage': the output folder was made"
    [ ! -e "$XDG_CACHE_HOME/spinview/lock" ] || fail "'$usage': the cache was made"
done

# assimp's reading is a module of its own, loaded for the formats our
# readers leave to it: without it those formats are refused, and ours still
# convert.
mkdir "$WORK/alone"
cp "$CONVERTER" "$WORK/alone/"
alone=$WORK/alone/$(basename "$CONVERTER")
status=0
"$alone" "$MODELS/Collada/duck.dae" "$WORK/refused" >"$WORK/out" 2>"$WORK/err" || status=$?
[ "$status" -eq 1 ] && grep -q "^spinview-convert: $MODELS/Collada/duck.dae: cannot read this format: .*spinview-convert-assimp.so" \
    "$WORK/err" && [ ! -e "$WORK/refused" ] || fail "without the module: status $status, '$(cat "$WORK/err")'"
"$alone" --quiet "$MODELS/STL/Spider_binary.stl" "$WORK/alone/spider" || fail "without the module, an STL failed"

[ "$(run_converter --help)" -eq 0 ] && grep -q "INPUT" "$WORK/out" || fail "--help"
[ "$(run_converter --version)" -eq 0 ] && grep -Eq '^spinview-convert [0-9]+\.[0-9]+\.[0-9]+$' "$WORK/out" ||
    fail "--version printed '$(cat "$WORK/out")'"
echo "PASS"
