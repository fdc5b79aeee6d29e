#!/bin/bash
# Broken and hostile files: assimp's own collection of invalid models, and
# real models cut short or with bytes overwritten. Each run ends with
# status 0 (a mesh the viewer can load) or 1 (one line saying why): never
# a crash, a hang or a sanitizer's report. The sanitizer build runs this too.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_convert.sh"

# Bitmaps already there, so that each run converts only the mesh.
out="$WORK/out"
mkdir "$out"
: >"$out/textyr1.bmp"
: >"$out/textyr2.bmp"

expect_survived() {
    local status=0
    rm -f "$out/man"
    timeout 120 "$CONVERTER" --quiet "$1" "$out" 2>"$WORK/err" || status=$?
    case "$status" in
    0)
        [ "$(head -n 1 "$out/man")" -le 65536 ] || fail "$2: wrote $(head -n 1 "$out/man") vertices" ;;
    1)
        [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "^spinview-convert: $1: " "$WORK/err" ||
            fail "$2: said '$(cat "$WORK/err")'" ;;
    *)
        fail "$2: exit status $status: $(tail -n 5 "$WORK/err")" ;;
    esac
    [ -z "$(find "$out" -name '.*')" ] || fail "$2: temporary files are left"
}

# CONVERT_HOSTILE_SKIP: names of files to leave out, for builds that cannot
# bound the reader's memory.
for model in "$MODELS"/invalid/*; do
    [[ " ${CONVERT_HOSTILE_SKIP:-} " == *" $(basename "$model") "* ]] && continue
    expect_survived "$model" "$(basename "$model")"
done

# Binary and text formats, cut at a quarter, half and three quarters, and
# with every 61st byte from the start overwritten.
mangle='local $/; my $d = <STDIN>;
    for (my $i = 0; $i < length $d; $i += 61) { substr($d, $i, 1) = chr(ord(substr($d, $i, 1)) ^ 0x5a) }
    print $d'
for model in STL/Spider_binary.stl glTF2/BoxTextured-glTF-Binary/BoxTextured.glb FBX/box.fbx 3DS/fels.3ds \
    PLY/cube_binary.ply Collada/duck.dae OBJ/spider.obj OFF/Wuson.off; do
    name=$(basename "$model")
    size=$(stat -c %s "$MODELS/$model")
    for part in 1 2 3; do
        head -c $((size * part / 4)) "$MODELS/$model" >"$WORK/$part-$name"
        expect_survived "$WORK/$part-$name" "$name cut to $part/4"
    done
    perl -e "$mangle" <"$MODELS/$model" >"$WORK/mangled-$name"
    expect_survived "$WORK/mangled-$name" "$name with bytes overwritten"
done
echo "PASS"
