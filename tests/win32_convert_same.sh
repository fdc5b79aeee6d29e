#!/bin/bash
# The Windows converter writes what the Linux one built from the same tree
# writes, byte for byte, and says the same, for models in every common
# format, with the options that change the mesh and with images.
. "$(dirname "$0")/lib_win32_convert.sh"

# same NAME MODEL [OPTION...]: both convert MODEL into folders of their own.
same() {
    local name=$1 model=$2
    shift 2
    local status
    status=$(windows "$@" "$model" "$name.win")
    [ "$status" -eq 0 ] || fail "$name: the Windows converter ended with $status: $(cat "$WORK/err")"
    status=$(native "$@" "$model" "$name.linux")
    [ "$status" -eq 0 ] || fail "$name: the native converter ended with $status: $(cat "$WORK/err.native")"
    for file in man textyr1.bmp textyr2.bmp; do
        cmp -s "$WORK/$name.win/$file" "$WORK/$name.linux/$file" || fail "$name: $file differs"
    done
    [ "$(ls "$WORK/$name.win")" = "$(ls "$WORK/$name.linux")" ] || fail "$name: other files: $(ls "$WORK/$name.win")"
    [ "$(as_linux "$WORK/out" | sed "s/^$name.win/$name.linux/")" = "$(cat "$WORK/out.native")" ] ||
        fail "$name: said '$(cat "$WORK/out")', not '$(cat "$WORK/out.native")'"
    [ "$(cat "$WORK/err")" = "$(cat "$WORK/err.native")" ] ||
        fail "$name: noticed '$(cat "$WORK/err")', not '$(cat "$WORK/err.native")'"
}

same obj "$MODELS/OBJ/spider.obj"
same stl "$MODELS/STL/Spider_binary.stl"
same ply "$MODELS/PLY/Wuson.ply"
same gltf "$MODELS/glTF2/BoxTextured-glTF/BoxTextured.gltf"
same glb "$MODELS/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"
same collada "$MODELS/Collada/duck.dae"
same 3ds "$MODELS/3DS/fels.3ds"
same fbx "$MODELS/FBX/spider.fbx"
# The simplifier, the options of the frame and the images' decoding and
# scaling, which each run their own arithmetic.
same options "$MODELS/PLY/Wuson.ply" --max-vertices 500 --up z --front -x --flip --radius 2.5
same images "$MODELS/OBJ/box.obj" --texture1 "$MODELS/OBJ/SpiderTex.jpg" --texture2 "$MODELS/3DS/test.png"
# A name outside every ANSI code page, in and out.
cp "$MODELS/OBJ/box.obj" "$WORK/модель 模型.obj"
same unicode "модель 模型.obj"
# The options and their help, which names a menu command in Cyrillic.
[ "$(windows --help)" -eq 0 ] && [ "$(native --help)" -eq 0 ] && cmp -s "$WORK/out" "$WORK/out.native" ||
    fail "--help differs: $(cat "$WORK/out")"
