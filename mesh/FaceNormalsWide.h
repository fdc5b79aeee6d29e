// Face normals eight at a time, on processors with AVX2.
#pragma once

#include <cstddef>

#include "mesh/Mesh.h"

// Fills the normals of faces[0, n) for the largest n <= faceCount that is
// a multiple of eight, with the bits FaceNormal gives, and returns n: 0
// where the processor lacks AVX2. Every corner index must be below
// vertexCount.
std::size_t ComputeFaceNormalsWide(const TMeshVertex* vertices, std::size_t vertexCount, TMeshFace* faces,
                                   std::size_t faceCount);
