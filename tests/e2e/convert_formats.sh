#!/bin/bash
# One real model per common format, converted and shown in the real viewer:
# the caption counts the converter's triangles, the model is framed whole
# in the window, and the closed models face outward.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_convert.sh"

# Model, and whether it is a closed surface.
MODELS_SHOWN=(
    "OBJ/WusonOBJ.obj open"
    "STL/Spider_ascii.stl open"
    "STL/Spider_binary.stl open"
    "PLY/Wuson.ply open"
    "OFF/Cube.off closed"
    "3DS/fels.3ds closed"
    "Collada/duck.dae closed"
    "glTF2/BoxTextured-glTF/BoxTextured.gltf closed"
    # 84,657 vertices as stored, more than corners can name before welding.
    "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb open"
    "FBX/huesitos.fbx closed"
)

for entry in "${MODELS_SHOWN[@]}"; do
    read -r model surface <<<"$entry"
    dir=$(mktemp -d "$WORK/model.XXXX")
    convert_model "$model" "$dir"
    [ "$surface" = closed ] && expect_outward "$dir/man" "$model"
    show "$dir" "$dir/shown.png"
    expect_framed "$dir/shown.png" "$model"
done
echo "PASS"
