// A loaded mesh as text, every number by its bits: the counts, each vertex's
// position and normal, each face's corners and normal, one record a line.
// The golden mesh table holds this text for tests/data/mesh_table.man as
// loaded on x86-64; its generator and its test share this one writer.
#pragma once

#include <string>

#include "mesh/Mesh.h"
#include "normal_cases.h"

namespace meshtable {

inline std::string MeshBits(const TGLMesh1& mesh) {
    using normalcases::Hex;
    std::string text = "counts " + std::to_string(mesh.VertexCount) + " " + std::to_string(mesh.FaceCount) + "\n";
    for (const TMeshVertex& vertex : mesh.Vertices) text += "v " + Hex(vertex.Position) + " " + Hex(vertex.Normal) + "\n";
    for (const TMeshFace& face : mesh.Faces) {
        text += "f";
        for (const auto corner : face.Corners) text += " " + std::to_string(corner);
        text += " " + Hex(face.Normal) + "\n";
    }
    return text;
}

}  // namespace meshtable
